#include "scenes/tunnel_effect.h"

#include "gfx/ebr_mesh.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "support/scene_fixtures.h"

#include <cmath>
#include <memory>

using scenetest::enabled;
using testsupport::readPixel;

namespace {

// A black square tube up the y axis, 200 long, seen from inside; a blue logo.
void writeTunnelData() {
    scenetest::writePicture("data/design/typo.png", {0, 0, 255, 255});
    scenetest::writePicture("data/3.jpg", {0, 0, 0});
    scenetest::writeMesh("data/tgtunnel.ebr", scenetest::box({-15, 0, -15}, {15, 200, 15}, true));
}

std::unique_ptr<Demo::TunnelEffect> initTunnel(Demo::System* system) {
    auto tunnel = std::make_unique<Demo::TunnelEffect>();
    tunnel->system = system;
    tunnel->init("");
    return tunnel;
}

}  // namespace

class TunnelDrawing : public scenetest::SceneTest {};

// k = eye height / 100 truncated towards zero; the copies stand at 0, s and 2s, s = 100k + 100.
TEST(TunnelCopies, SpacingGrowsWithTheEyeHeight) {
    const struct {
        float eyeY, spacing;
    } cases[] = {{-30.0f, 100.0f}, {-99.0f, 100.0f}, {0.0f, 100.0f}, {99.9f, 100.0f},
                 {100.0f, 200.0f}, {199.0f, 200.0f}, {250.0f, 300.0f}, {-150.0f, 0.0f}};
    for (const auto& c : cases) EXPECT_EQ(Demo::tunnelCopySpacing(c.eyeY), c.spacing) << c.eyeY;
    // A height far beyond any int (an event with an absurd start) still gives a sound spacing.
    EXPECT_NEAR(Demo::tunnelCopySpacing(4.0e12f), 4.0e12f, 4.0e6f);
}

// Seen from the side through an orthographic camera (world y + 100 = window row), a small
// black block at the mesh's origin shows three times, at heights 0, s and 2s.
TEST_F(TunnelDrawing, TunnelDrawsThreeCopiesSpacedByTheEyeHeight) {
    scenetest::writePicture("data/design/typo.png", {0, 0, 255, 255});
    scenetest::writePicture("data/3.jpg", {0, 0, 0});
    scenetest::writeMesh("data/tgtunnel.ebr", scenetest::box({-5, 0, -5}, {5, 10, 5}, false));
    auto tunnel = initTunnel(system.get());
    const struct {
        float eyeY;
        bool block[5];  // at heights 0, 100, 200, 300, 400
    } cases[] = {{50.0f, {true, true, true, false, false}},
                 {150.0f, {true, false, true, false, true}},
                 {-50.0f, {true, true, true, false, false}}};
    for (const auto& c : cases) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-300.0, 300.0, -100.0, 500.0, -100.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
        tunnel->eye[1] = c.eyeY;
        tunnel->drawTunnel();
        for (int h = 0; h < 5; ++h) {
            const auto p = readPixel(400, 100 * h + 105);
            EXPECT_EQ(p.r < 20, c.block[h]) << "eye " << c.eyeY << ", height " << 100 * h;
        }
    }
    EXPECT_TRUE(enabled(GL_FOG));
    EXPECT_FALSE(enabled(GL_TEXTURE_GEN_S));
}

TEST_F(TunnelDrawing, TunnelRendersWithoutParametersAndLeavesItsState) {
    writeTunnelData();
    auto tunnel = initTunnel(system.get());
    EXPECT_TRUE(platform::recordedMessages().empty());
    EXPECT_EQ(tunnel->glowTexture->width, 32);
    system->syncChannels[1] = 0.5f;
    const struct {
        float t;
        bool logo;
    } cases[] = {{3.0f, false}, {14.5f, false}, {15.0f, true}};
    for (const auto& c : cases) {
        while (glGetError() != GL_NO_ERROR) {
        }
        tunnel->render(nullptr, c.t, 0.016f, 0.0f, 30.0f);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_FLOAT_EQ(tunnel->eye[1], 25.0f * c.t - 30.0f);

        EXPECT_TRUE(enabled(GL_FOG));
        EXPECT_EQ(scenetest::glInt(GL_FOG_MODE), GL_LINEAR);
        float start = 0, end = 0;
        glGetFloatv(GL_FOG_START, &start);
        glGetFloatv(GL_FOG_END, &end);
        EXPECT_EQ(start, 80.0f);
        EXPECT_EQ(end, 170.0f);
        EXPECT_EQ(scenetest::glFloats4(GL_FOG_COLOR), (std::array<float, 4>{1, 1, 1, 1}));
        EXPECT_FALSE(enabled(GL_BLEND));
        EXPECT_FALSE(enabled(GL_LIGHTING));
        EXPECT_FALSE(enabled(GL_CULL_FACE));
        EXPECT_TRUE(enabled(GL_DEPTH_TEST));
        EXPECT_TRUE(enabled(GL_TEXTURE_2D));
        EXPECT_EQ(scenetest::glFloats4(GL_CURRENT_COLOR), (std::array<float, 4>{1, 1, 1, 1}));
        const auto bound = c.logo ? tunnel->logo->glName : tunnel->glowTexture->glName;
        EXPECT_EQ(scenetest::glInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(bound)) << c.t;
        GLint filter = 0;
        glBindTexture(GL_TEXTURE_2D, tunnel->glowTexture->glName);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
        EXPECT_TRUE(scenetest::fullWindowViewport());

        // The logo's rectangle reaches 364 pixels up from the bottom of the right part.
        const auto p = readPixel(600, 200);
        const bool blue = p.b > 200 && p.r < 40 && p.g < 40;
        EXPECT_EQ(blue, c.logo) << "t = " << c.t;

        const float t = c.t;
        const auto projection = scenetest::matrixOf([] { gluPerspective(110.0, 4.0 / 3.0, 1.0, 10000.0); });
        scenetest::expectMatrixNear(scenetest::glMatrix(GL_PROJECTION_MATRIX), projection, "projection");
        const auto camera = scenetest::matrixOf([t] {
            gluLookAt(5.0f * std::sin(0.9f * t), 25.0f * t - 30.0f, 6.0f * std::sin(0.7f * t),
                      5.0f * std::sin(0.9f * t), 30.0f - 25.0f * t, 6.0f * std::sin(0.7f * t) + 3.0f,
                      std::sin(0.5f * t), std::cos(0.6f * t), 1.5f);
            glRotatef(20.0f * t, 0.0f, 1.0f, 0.0f);
        });
        scenetest::expectMatrixNear(scenetest::glMatrix(GL_MODELVIEW_MATRIX), camera, "modelview");
    }
}

// Looking up the tube from below its mouth: dark walls near by, white fog far off.
TEST_F(TunnelDrawing, TunnelShowsDarkWallsNearAndWhiteFogFar) {
    writeTunnelData();
    auto tunnel = initTunnel(system.get());
    tunnel->render(nullptr, 0.5f, 0.016f, 0.0f, 30.0f);
    int darker = 0, white = 0;
    for (int y = 10; y < 600; y += 20) {
        for (int x = 10; x < 800; x += 20) {
            const auto p = readPixel(x, y);
            if (p.r < 200) ++darker;
            if (p.r >= 250 && p.g >= 250 && p.b >= 250) ++white;
        }
    }
    EXPECT_GT(darker, 0) << "no tube wall in view";
    EXPECT_GT(white, 0) << "no fog";
}

TEST_F(TunnelDrawing, TunnelWithoutItsFilesReportsThemAndStillRenders) {
    auto tunnel = initTunnel(system.get());
    EXPECT_EQ(platform::recordedMessages().size(), 2u);  // the mesh and the JPEG; not the PNG
    EXPECT_EQ(tunnel->tunnelMesh->partCount, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    for (float t : {0.5f, 15.0f}) tunnel->render(nullptr, t, 0.016f, 0.0f, 30.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Nothing but the white clear and its glow.
    const auto p = readPixel(100, 500);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.b, 255);
}
