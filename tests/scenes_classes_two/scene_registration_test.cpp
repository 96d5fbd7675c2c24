/*
 * Registers the effect types, has the factory build three scenes by number and checks the class of
 * each. The first and last must also carry a fractal with the same four settings, so a change to
 * either scene's surface shows up here.
 */
#include "player/effect_types.h"
#include "scenes/bands_scene.h"
#include "scenes/cloth_scene.h"
#include "scenes/credits_scene.h"
#include "script/effect_factory.h"

#include <gtest/gtest.h>

#include <memory>

// The factory makes each scene by its id, with the show's full-size surface.
TEST(SceneEffectTypes, FactoryMakesTheScenesByTheirIds) {
    Demo::registerAllEffectTypes();
    std::unique_ptr<Demo::Effect> bands(Demo::createEffect(63));
    std::unique_ptr<Demo::Effect> cloth(Demo::createEffect(66));
    std::unique_ptr<Demo::Effect> credits(Demo::createEffect(67));
    // The cast gives null for a wrong class and for a null pointer alike, so the assertions below
    // stop the test before any setting is read.
    const auto* bandsScene = dynamic_cast<Demo::BandsScene*>(bands.get());
    const auto* creditsScene = dynamic_cast<Demo::CreditsScene*>(credits.get());
    ASSERT_NE(bandsScene, nullptr);
    ASSERT_NE(creditsScene, nullptr);
    EXPECT_NE(dynamic_cast<Demo::ClothScene*>(cloth.get()), nullptr);
    for (const auto* settings : {&bandsScene->fractal.settings, &creditsScene->fractal.settings}) {
        EXPECT_EQ(settings->size, 170);
        EXPECT_EQ(settings->maxIterations, 7);
        EXPECT_EQ(settings->passes, 1);
        EXPECT_EQ(settings->slice, 0.0f);
    }
}
