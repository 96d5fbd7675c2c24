#include "scenes/credits_scene.h"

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

// Credits pictures red, green, blue and white; grey sphere maps; a room-sized box as the dome.
void writeCreditsData() {
    scenetest::writePicture("data/design/credits1.png", {255, 0, 0, 255});
    scenetest::writePicture("data/design/credits2.png", {0, 255, 0, 255});
    scenetest::writePicture("data/design/credits3.png", {0, 0, 255, 255});
    scenetest::writePicture("data/design/credits4.png", {255, 255, 255, 255});
    scenetest::writePicture("data/3q.jpg", {160, 160, 160});
    scenetest::writePicture("data/3d.jpg", {40, 40, 80});
    scenetest::writeMesh("data/skydome.ebr",
                         scenetest::box({-100, -100, -100}, {100, 100, 100}, true));
}

std::unique_ptr<Demo::CreditsScene> initCredits(Demo::System* system) {
    auto scene = std::make_unique<Demo::CreditsScene>(smallSurface);
    scene->system = system;
    scene->init("");
    return scene;
}

void renderAt(Demo::CreditsScene& scene, float t) {
    scene.render(nullptr, t, 0.016f, 0.0f, 30.0f);
}

}  // namespace

class CreditsSceneDrawing : public scenetest::SceneTest {};

TEST_F(CreditsSceneDrawing, CreditsSceneLoadsItsDataAndBuildsTheSurface) {
    writeCreditsData();
    auto scene = initCredits(system.get());
    EXPECT_TRUE(platform::recordedMessages().empty());
    for (const auto& picture : scene->credits) EXPECT_EQ(picture->width, 8);
    EXPECT_EQ(scene->skydome->partCount, 1);
    EXPECT_EQ(scene->fractal.glowTexture->width, 64);
    EXPECT_EQ(scene->fractal.glowTexture->height, 64);
    // The surface builds on a worker; the first render would wait for it as this does.
    scene->fractal.finishBuild();
    ASSERT_NE(scene->fractal.julia, nullptr);
    EXPECT_EQ(scene->fractal.julia->size, 40);
    EXPECT_EQ(scene->fractal.julia->constant[1], 0.82f);
    // The grid is released once compiled; the buffer holds the surface.
    EXPECT_TRUE(scene->fractal.surface->values.empty());
    EXPECT_GT(scene->fractal.triangles, 100);
    EXPECT_EQ(scene->fractal.mesh.triangleCount(), scene->fractal.triangles);
    GLint wrap = 0;
    glBindTexture(GL_TEXTURE_2D, scene->skyEnvMap->glName);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP);
}

TEST_F(CreditsSceneDrawing, CreditsSceneLeavesTheStateItDescribes) {
    writeCreditsData();
    auto scene = initCredits(system.get());
    system->syncChannels[0] = 0.7f;
    while (glGetError() != GL_NO_ERROR) {
    }
    const float t = 12.5f;
    renderAt(*scene, t);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_FALSE(enabled(GL_FOG));
    EXPECT_FALSE(enabled(GL_CULL_FACE));
    EXPECT_TRUE(enabled(GL_DEPTH_TEST));
    EXPECT_TRUE(enabled(GL_TEXTURE_2D));
    EXPECT_EQ(scenetest::glInt(GL_TEXTURE_BINDING_2D),
              static_cast<GLint>(scene->credits[3]->glName));
    const auto colour = scenetest::glFloats4(GL_CURRENT_COLOR);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_NEAR(colour[3], t - 12.0f, 1e-6f);
    EXPECT_TRUE(scenetest::fullWindowViewport());
    EXPECT_EQ(scenetest::glInt(GL_MATRIX_MODE), GL_MODELVIEW);

    const auto projection = scenetest::matrixOf([] { gluPerspective(45.0, 4.0 / 3.0, 0.1, 1000.0); });
    scenetest::expectMatrixNear(scenetest::glMatrix(GL_PROJECTION_MATRIX), projection, "projection");
    const auto camera = scenetest::matrixOf([t] {
        gluLookAt(3.3f * std::cos(0.6f * t) + 4.0f, 6.6f * std::sin(0.25f * t),
                  6.0f * std::cos(0.27f * t), 0.3f * std::sin(0.14f * t),
                  0.4f * std::cos(0.21f * t), 0.0f, 1.0f, 0.0f, 0.0f);
        glScalef(3.0f, 3.0f, 3.0f);
    });
    scenetest::expectMatrixNear(scenetest::glMatrix(GL_MODELVIEW_MATRIX), camera, "modelview");
}

// Picture i is invisible before 4i s, half there at 4i + 0.5 and opaque from 4i + 1 on; later
// pictures cover earlier ones. The point lies inside all four rectangles whatever they wobble.
TEST_F(CreditsSceneDrawing, CreditsPicturesFadeInFourSecondsApart) {
    writeCreditsData();
    auto scene = initCredits(system.get());
    const struct {
        float t;
        int r, g, b;
    } cases[] = {
        {2.0f, 255, 0, 0},        // credits1 alone
        {4.5f, 128, 128, 0},      // credits2 half over credits1
        {6.0f, 0, 255, 0},        // credits2 opaque, credits3 not yet
        {8.5f, 0, 128, 128},      // credits3 half over credits2
        {13.5f, 255, 255, 255},   // credits4 over all
    };
    for (const auto& c : cases) {
        renderAt(*scene, c.t);
        const auto p = readPixel(600, 300);
        EXPECT_NEAR(p.r, c.r, 3) << "t = " << c.t;
        EXPECT_NEAR(p.g, c.g, 3) << "t = " << c.t;
        EXPECT_NEAR(p.b, c.b, 3) << "t = " << c.t;
    }
}

// Louder music spreads the glow's blur further: more of the 64 x 64 glow image is lit.
TEST_F(CreditsSceneDrawing, CreditsGlowSpreadsWithTheMusic) {
    writeCreditsData();
    scenetest::writePicture("data/3d.jpg", {0, 0, 0});  // a black dome, so only the surface glows
    auto scene = initCredits(system.get());
    int lit[2] = {0, 0};
    const float loudness[2] = {0.0f, 5.0f};
    for (int i = 0; i < 2; ++i) {
        system->syncChannels[0] = loudness[i];
        Demo::clearScreen();
        renderAt(*scene, 2.0f);
        for (unsigned char v : scenetest::texels(scene->fractal.glowTexture->glName, 64, 64)) lit[i] += v > 8;
    }
    EXPECT_GT(lit[0], 0);
    EXPECT_GT(lit[1], lit[0] + lit[0] / 10);
}

TEST_F(CreditsSceneDrawing, CreditsSceneWithoutItsFilesReportsThemAndStillRenders) {
    auto scene = initCredits(system.get());
    const auto& messages = platform::recordedMessages();
    // The sphere maps and the dome are reported; a PNG that cannot be read is not.
    EXPECT_EQ(messages.size(), 3u);
    bool domeReported = false;
    for (const auto& m : messages) domeReported |= m.title == "data/skydome.ebr";
    EXPECT_TRUE(domeReported);
    EXPECT_EQ(scene->skydome->partCount, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    for (float t : {0.5f, 5.0f, 14.0f}) renderAt(*scene, t);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
