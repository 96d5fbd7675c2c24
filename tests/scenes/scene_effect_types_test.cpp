#include "player/effect_types.h"
#include "scenes/fur_sphere_scene.h"
#include "scenes/ripple_pool_scene.h"
#include "scenes/slime_paint_scene.h"
#include "script/effect_factory.h"

#include <gtest/gtest.h>

#include <memory>

// The loader creates the scenes by their type ids.
TEST(SceneEffectTypes, IdsMakeTheirScenes) {
    Demo::registerAllEffectTypes();
    const struct {
        int id;
        const char* name;
        bool (*isClass)(Demo::Effect*);
    } cases[] = {
        {62, "ripple-pool-scene", [](Demo::Effect* e) { return dynamic_cast<Demo::RipplePoolScene*>(e) != nullptr; }},
        {64, "fur-sphere-scene", [](Demo::Effect* e) { return dynamic_cast<Demo::FurSphereScene*>(e) != nullptr; }},
        {65, "slime-paint-scene", [](Demo::Effect* e) { return dynamic_cast<Demo::SlimePaintScene*>(e) != nullptr; }},
    };
    for (const auto& c : cases) {
        const Demo::EffectType* type = Demo::findEffectType(c.id);
        ASSERT_NE(type, nullptr) << c.id;
        EXPECT_STREQ(type->name, c.name);
        std::unique_ptr<Demo::Effect> effect(Demo::createEffect(c.id));
        EXPECT_TRUE(c.isClass(effect.get())) << c.id;
    }
}
