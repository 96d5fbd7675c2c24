#include "scenes/slime_paint_scene.h"

#include "base/random.h"
#include "gfx/ebr_mesh.h"
#include "gfx/texture.h"
#include "support/random_draws.h"
#include "support/scene_fixtures.h"

#include <cmath>
#include <string>

using namespace scenetest;
using testsupport::advanced;
using testsupport::readPixel;

namespace {

std::string mountainPath(int k) { return "data/fjell" + std::to_string(k + 1) + ".jpg"; }

// A blob of radius 30 with one vertex at its centre, red textures, a white brush, the first
// mountain blue and the others green.
void writeSlimePaintData() {
    writeMesh("data/slime2.ebr", sphere(30.0f, 10, 6, true));
    writePicture("data/red.jpg", {255, 0, 0});
    writePicture("data/red2.jpg", {255, 0, 0});
    writePicture("data/paintbrush.jpg", {255, 255, 255});
    for (int k = 0; k < 8; ++k)
        writePicture(mountainPath(k), k == 0 ? std::vector<unsigned char>{0, 0, 255}
                                             : std::vector<unsigned char>{0, 255, 0});
}

}  // namespace

class SlimePaintSceneDrawing : public SceneTest {};

// Init draws two numbers per stroke point (x, then y); every frame draws three per stroke.
TEST_F(SlimePaintSceneDrawing, SlimePaintDrawsItsRandomNumbersInOrder) {
    writeSlimePaintData();
    const uint32_t start = 777;
    Demo::setRandomState(start);
    auto scene = makeScene<Demo::SlimePaintScene>(65);
    ASSERT_TRUE(scene);
    const uint32_t afterInit = advanced(start, 2 * Demo::slimeStrokeCount);
    EXPECT_EQ(Demo::randomState(), afterInit);
    ASSERT_EQ(scene->strokePoints.size(), size_t(3 * Demo::slimeStrokeCount));
    Demo::setRandomState(start);
    EXPECT_EQ(scene->strokePoints[0], Demo::randomSigned());
    EXPECT_EQ(scene->strokePoints[1], Demo::randomSigned());
    for (int i = 0; i < Demo::slimeStrokeCount; ++i) ASSERT_EQ(scene->strokePoints[3 * i + 2], 0.0f);

    Demo::setRandomState(afterInit);
    float params[100] = {};
    scene->render(params, 1.0f, 0.016f, 0.0f, 30.0f);
    EXPECT_EQ(Demo::randomState(), advanced(afterInit, 3 * Demo::slimeStrokeCount));
}

// Whether or not its files are there, the scene renders without a GL error and leaves the
// state the layers after it rely on. The vertex at the blob's centre gets a finite rate.
TEST_F(SlimePaintSceneDrawing, SlimePaintRendersAndLeavesItsState) {
    for (const bool withData : {false, true}) {
        SCOPED_TRACE(withData ? "with its data" : "with no data");
        if (withData) writeSlimePaintData();
        platform::clearRecordedMessages();
        auto scene = makeScene<Demo::SlimePaintScene>(65);
        ASSERT_TRUE(scene);
        if (withData) {
            EXPECT_TRUE(messages().empty());
            ASSERT_EQ(scene->blobMesh->partCount, 1);
            EXPECT_EQ(scene->blob.vertexCount, scene->blobMesh->parts[0]->vertexCount);
            EXPECT_EQ(scene->blob.rates.back(), 0.4f);  // the centre vertex: the rate at distance 1
            for (const auto& mountain : scene->mountains) {
                glBindTexture(GL_TEXTURE_2D, mountain->glName);
                EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
                EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
            }
        } else {
            EXPECT_EQ(messagesAbout("data/slime2.ebr"), 2);
            for (const char* picture : {"data/red.jpg", "data/red2.jpg", "data/paintbrush.jpg"})
                EXPECT_EQ(messagesAbout(picture), 1) << picture;
            for (int k = 0; k < 8; ++k) EXPECT_EQ(messagesAbout(mountainPath(k)), 1) << k;
            EXPECT_EQ(scene->blob.vertexCount, 0);
        }
        EXPECT_EQ(scene->paintTexture->width, 256);
        platform::clearRecordedMessages();

        float params[100] = {};
        firstGlError();
        for (const float t : {0.5f, 1.0f, 40.0f}) scene->render(params, t, 0.05f, 0.0f, 60.0f);
        EXPECT_EQ(firstGlError(), GLenum(GL_NO_ERROR));
        EXPECT_TRUE(messages().empty());
        for (int i = 0; i < 3 * scene->blob.vertexCount; ++i)
            ASSERT_TRUE(std::isfinite(scene->blob.positions[i])) << i;

        EXPECT_FALSE(enabled(GL_BLEND));
        EXPECT_TRUE(enabled(GL_CULL_FACE));
        EXPECT_TRUE(enabled(GL_DEPTH_TEST));
        EXPECT_FALSE(enabled(GL_LIGHTING));
        EXPECT_FALSE(enabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(enabled(GL_TEXTURE_GEN_T));
        EXPECT_FALSE(texturingOn(0));
        EXPECT_FALSE(texturingOn(1));
        EXPECT_EQ(glInt(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
        EXPECT_EQ(glInt(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_TRUE(isIdentity(glMatrix(GL_TEXTURE_MATRIX)));
        const auto viewport = glFloats4(GL_VIEWPORT);
        EXPECT_EQ(viewport[2], 800.0f);
        EXPECT_EQ(viewport[3], 600.0f);
        expectPerspective(80.0f);
        EXPECT_EQ(glFloats4(GL_CURRENT_COLOR), (std::array<float, 4>{1, 1, 1, 0.3f}));
    }
}

// The panorama moves left at 108 pixels per second: the blue first picture fills the left of
// the window at first and has left it by 5 s. Blue and green survive the red trail, strokes
// and ghost (the ghost darkens what it covers by at most 30 %).
TEST_F(SlimePaintSceneDrawing, SlimePaintPanoramaScrollsLeft) {
    writeSlimePaintData();
    auto scene = makeScene<Demo::SlimePaintScene>(65);
    ASSERT_TRUE(scene);
    float params[100] = {};
    const struct {
        float t;
        int x;
        bool blue;
    } cases[] = {{0.1f, 100, true}, {0.2f, 450, true}, {5.0f, 100, false}, {5.1f, 480, false}};
    for (const auto& c : cases) {
        scene->render(params, c.t, 0.016f, 0.0f, 60.0f);
        const testsupport::Rgba p = readPixel(c.x, 100);
        const bool blue = p.b > 150 && p.g < 40;
        const bool green = p.g > 150 && p.b < 40;
        EXPECT_TRUE(c.blue ? blue : green) << "t " << c.t << " x " << c.x << ": " << p.r << " " << p.g << " " << p.b;
    }
}

// Where two tiles meet between pixel centres the joint is as bright as the pictures either
// side of it: no column darkens towards a border colour. Eight-texel tiles stretched to 512
// pixels would darken the last 32 pixels before each joint by up to half if the edge texels
// blended with the border.
TEST_F(SlimePaintSceneDrawing, SlimePaintPanoramaJointsAreSeamless) {
    writeSlimePaintData();
    for (int k = 0; k < 8; ++k) writePicture(mountainPath(k), {0, 255, 0});
    auto scene = makeScene<Demo::SlimePaintScene>(65);
    ASSERT_TRUE(scene);
    float params[100] = {};
    for (const float t : {0.3f, 1.7f, 6.45f}) {
        scene->render(params, t, 0.016f, 0.0f, 60.0f);
        const float joint = std::fmod(512.0f - 108.0f * t + 5120.0f, 512.0f);
        const int away = testsupport::readPixel(int(joint) + 48, 100).g;
        ASSERT_GT(away, 150) << "t " << t;
        for (int x = int(joint) - 40; x <= int(joint) + 2; ++x)
            EXPECT_GE(readPixel(x, 100).g, away - 12) << "t " << t << " joint " << joint << " x " << x;
    }
}
