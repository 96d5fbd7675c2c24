/*
 * Tests the bands scene: its two time functions as plain arithmetic, then whole frames through the
 * GL state, matrices, pixels and glow texels they leave. The drawing tests write flat-coloured
 * input files, initialise a scene on the fixture's system and render at a chosen time. The files
 * must exist before the scene is initialised, because a missing mesh is already reported by then;
 * the last test leaves them out on purpose. The music reaches the scene through the system's sync
 * channel 0.
 */
#include "scenes/bands_scene.h"

#include "gfx/ebr_mesh.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "shell/gl_window.h"
#include "support/scene_fixtures.h"

#include <cmath>
#include <memory>

using scenetest::enabled;
using scenetest::smallSurface;
using testsupport::readPixel;

namespace {

// Green for the sphere map and magenta for the logo let a pixel's colour tell which picture was
// drawn there.
void writeBandsData() {
    scenetest::writePicture("data/bigpart.jpg", {60, 200, 60});
    scenetest::writePicture("data/design/fractal.png", {255, 0, 255, 255});
    scenetest::writeMesh("data/bands.ebr",
                         scenetest::box({-0.2f, -1.2f, -0.2f}, {0.2f, 1.2f, 0.2f}, false));
}

// The scene keeps a raw pointer to the system, so the system must outlive the returned scene.
std::unique_ptr<Demo::BandsScene> initBands(Demo::System* system) {
    auto scene = std::make_unique<Demo::BandsScene>(smallSurface);
    scene->system = system;
    scene->init("");
    return scene;
}

// Only the time varies between calls, so two frames can differ only through it, the sync channel
// or the input files.
void renderAt(Demo::BandsScene& scene, float t) { scene.render(nullptr, t, 0.016f, 0.0f, 30.0f); }

}  // namespace

class BandsSceneDrawing : public scenetest::SceneTest {};

// The camera's clock jumps 30 s ahead at each cut; the logo's alpha rises from 6.67 s to 1 at
// 10 s and drops below zero just after 14.33 s.
TEST(BandsSceneClock, CutsAheadAndDropsTheLogo) {
    // The pairs straddle the cuts, which add 30, 60 and then 90 s; the row at 40 s shows that no
    // fourth cut follows.
    const struct {
        float t, sceneTime;
    } clock[] = {{0.0f, 0.0f}, {7.2f, 7.2f}, {7.3f, 37.3f}, {14.5f, 44.5f},
                 {14.6f, 74.6f}, {21.8f, 81.8f}, {21.9f, 111.9f}, {40.0f, 130.0f}};
    for (const auto& c : clock) EXPECT_NEAR(Demo::bandsSceneTime(c.t), c.sceneTime, 1e-4f) << c.t;

    // The rise is 0.3t - 2, giving 2.29 at 14.3 s; the fall is 4.3 - 0.3t, giving -0.02 at 14.4 s,
    // so these two rows bracket the switch.
    const struct {
        float t, alpha;
    } logo[] = {{0.0f, -2.0f}, {10.0f, 1.0f}, {14.3f, 2.29f}, {14.4f, -0.02f}, {20.0f, -1.7f}};
    for (const auto& c : logo) EXPECT_NEAR(Demo::bandsLogoAlpha(c.t), c.alpha, 1e-4f) << c.t;
}

TEST_F(BandsSceneDrawing, BandsSceneLeavesTheStateItDescribes) {
    writeBandsData();
    auto scene = initBands(system.get());
    EXPECT_TRUE(platform::recordedMessages().empty());
    // The surface is built in the background, so its triangle count can be read only after this
    // wait.
    scene->fractal.finishBuild();  // as the first render does
    EXPECT_GT(scene->fractal.triangles, 100);
    EXPECT_EQ(scene->fractal.julia->constant[0], -0.925f);
    system->syncChannels[0] = 0.5f;
    // Each glGetError call returns and clears one flag; draining them here keeps errors from
    // initialisation out of the check after the render.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Just after the first cut the camera stands where it would be 30 s later.
    const float t = 7.5f;
    renderAt(*scene, t);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_FALSE(enabled(GL_FOG));
    EXPECT_FALSE(enabled(GL_LIGHTING));
    EXPECT_FALSE(enabled(GL_CULL_FACE));
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    EXPECT_TRUE(enabled(GL_TEXTURE_2D));
    // At 7.5 s the logo's alpha is 0.3 x 7.5 - 2 = 0.25, so the logo is drawn and its texture
    // stays bound, yet the current colour must read opaque white.
    EXPECT_EQ(scenetest::glInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(scene->logo->glName));
    const auto colour = scenetest::glFloats4(GL_CURRENT_COLOR);
    for (float c : colour) EXPECT_FLOAT_EQ(c, 1.0f);
    // The glow image is only 64 x 64; a viewport left at that size would shrink whatever is drawn
    // next.
    EXPECT_TRUE(scenetest::fullWindowViewport());

    const auto projection = scenetest::matrixOf([] { gluPerspective(130.0, 4.0 / 3.0, 0.1, 10.0); });
    scenetest::expectMatrixNear(scenetest::glMatrix(GL_PROJECTION_MATRIX), projection, "projection");
    // The camera's time: 7.5 s plus the 30 s of the first cut.
    const float T = 37.5f;
    const auto camera = scenetest::matrixOf([T] {
        gluLookAt(3.9f * std::cos(0.4f * T) + 0.7f, 5.6f * std::sin(0.59f * T) + 1.0f,
                  6.2f * std::cos(0.59f * T) + 2.8f, 0.3f * std::sin(0.14f * T),
                  0.4f * std::cos(0.21f * T), 0.0f, 1.0f, 0.0f, 0.0f);
        glScalef(3.0f, 3.0f, 3.0f);
    });
    scenetest::expectMatrixNear(scenetest::glMatrix(GL_MODELVIEW_MATRIX), camera, "modelview");
}

// The magenta logo covers the point fully only while its alpha is 1 or more.
TEST_F(BandsSceneDrawing, BandsLogoShowsOnlyWhileItsAlphaIsPositive) {
    writeBandsData();
    auto scene = initBands(system.get());
    const struct {
        float t;
        bool logo;
    } cases[] = {{5.0f, false}, {10.0f, true}, {14.0f, true}, {15.0f, false}};
    // Nothing here clears the window between frames, so the 15 s case also needs the render itself
    // to replace the magenta left at 14 s.
    for (const auto& c : cases) {
        renderAt(*scene, c.t);
        const auto p = readPixel(600, 300);
        const bool magenta = p.r == 255 && p.g == 0 && p.b == 255;
        EXPECT_EQ(magenta, c.logo) << "t = " << c.t << ": " << p.r << " " << p.g << " " << p.b;
    }
}

// The green sphere-mapped surface and the grey bands both show (the logo is not drawn at 3 s).
TEST_F(BandsSceneDrawing, BandsSceneDrawsTheSurfaceAndTheBands) {
    writeBandsData();
    auto scene = initBands(system.get());
    renderAt(*scene, 3.0f);
    int green = 0, grey = 0;
    for (int y = 0; y < 600; y += 8) {
        for (int x = 0; x < 800; x += 8) {
            const auto p = readPixel(x, y);
            // A margin rather than an exact colour allows for shading: the map's 200 against 60
            // still counts when dimmed to 30 %, as 60 against 18.
            if (p.g > p.r + 40) ++green;
            // The lower limit on red keeps the black background from counting as grey.
            if (p.r > 20 && std::abs(p.r - p.g) < 8 && std::abs(p.g - p.b) < 8) ++grey;
        }
    }
    EXPECT_GT(green, 0) << "no sphere-mapped surface";
    EXPECT_GT(grey, 0) << "no grey bands";
}

// Louder music strengthens the vertical blur pass, so the glow image grows brighter.
TEST_F(BandsSceneDrawing, BandsGlowBrightensWithTheMusic) {
    writeBandsData();
    auto scene = initBands(system.get());
    long brightness[2] = {0, 0};
    const float loudness[2] = {0.0f, 2.0f};
    for (int i = 0; i < 2; ++i) {
        system->syncChannels[0] = loudness[i];
        Demo::clearScreen();
        renderAt(*scene, 3.0f);
        for (unsigned char v : scenetest::texels(scene->fractal.glowTexture->glName, 64, 64)) brightness[i] += v;
    }
    // Without this check an all-black first image would let any light at all pass the ratio below.
    EXPECT_GT(brightness[0], 0);
    // Strength 1.6 against 1.1 on the second pass; texels that saturate keep it below 1.6 / 1.1.
    EXPECT_GT(brightness[1], brightness[0] * 5 / 4);
}

TEST_F(BandsSceneDrawing, BandsSceneWithoutItsFilesReportsThemAndStillRenders) {
    auto scene = initBands(system.get());
    bool meshReported = false;
    for (const auto& m : platform::recordedMessages()) meshReported |= m.title == "data/bands.ebr";
    EXPECT_TRUE(meshReported);
    EXPECT_EQ(scene->bands->partCount, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    // These times cover the first stretch without the logo, the stretch after the cut with it
    // faint (alpha 0.4), and the logo opaque.
    for (float t : {0.5f, 8.0f, 12.0f}) renderAt(*scene, t);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

