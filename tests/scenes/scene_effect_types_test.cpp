/*
 * Takes six type ids through the effect registry: each id is looked up, its name compared, the
 * effect created and its class tested with a dynamic_cast. Two function pointers in each row carry
 * the class test and the access to the Julia settings, so one loop serves scenes with and without
 * a surface. Registration has to come before the first lookup.
 */
#include "player/effect_types.h"
#include "scenes/bands_scene.h"
#include "scenes/cloth_scene.h"
#include "scenes/credits_scene.h"
#include "scenes/fur_sphere_scene.h"
#include "scenes/ripple_pool_scene.h"
#include "scenes/slime_paint_scene.h"
#include "script/effect_factory.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

template <class Scene>
bool isA(Demo::Effect* e) {
    return dynamic_cast<Scene*>(e) != nullptr;
}

// The Julia surface settings of the scenes that build one; null for the others.
template <class Scene>
const Demo::JuliaSurfaceSettings* surfaceOf(Demo::Effect* e) {
    // The cast is to a reference, so a wrong class would throw std::bad_cast rather than give
    // null. The loop calls this only after isA has passed for the same row.
    return &dynamic_cast<Scene&>(*e).fractal.settings;
}
const Demo::JuliaSurfaceSettings* noSurface(Demo::Effect*) { return nullptr; }

}  // namespace

// The loader creates each scene by its type id, under its name; the scenes with a Julia
// surface get the show's full-size one.
TEST(SceneEffectTypes, IdsMakeTheirScenes) {
    Demo::registerAllEffectTypes();
    const struct {
        int id;
        const char* name;
        bool (*isClass)(Demo::Effect*);
        const Demo::JuliaSurfaceSettings* (*surface)(Demo::Effect*);
    } cases[] = {
        {62, "ripple-pool-scene", isA<Demo::RipplePoolScene>, noSurface},
        {63, "bands-scene", isA<Demo::BandsScene>, surfaceOf<Demo::BandsScene>},
        {64, "fur-sphere-scene", isA<Demo::FurSphereScene>, noSurface},
        {65, "slime-paint-scene", isA<Demo::SlimePaintScene>, noSurface},
        {66, "cloth-scene", isA<Demo::ClothScene>, noSurface},
        {67, "credits-scene", isA<Demo::CreditsScene>, surfaceOf<Demo::CreditsScene>},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Demo::EffectType* type = Demo::findEffectType(c.id);
        // An ASSERT, since the next check reads through the pointer; it ends the whole test, so
        // later rows go unchecked.
        ASSERT_NE(type, nullptr) << c.id;
        EXPECT_STREQ(type->name, c.name);
        std::unique_ptr<Demo::Effect> effect(Demo::createEffect(c.id));
        ASSERT_TRUE(c.isClass(effect.get())) << c.id;
        if (const Demo::JuliaSurfaceSettings* settings = c.surface(effect.get())) {
            EXPECT_EQ(settings->size, 170);
            EXPECT_EQ(settings->maxIterations, 7);
            EXPECT_EQ(settings->passes, 1);
            EXPECT_EQ(settings->slice, 0.0f);
        }
    }
}
