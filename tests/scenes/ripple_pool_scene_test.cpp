#include "scenes/ripple_pool_scene.h"

#include "base/random.h"
#include "gfx/texture.h"
#include "support/random_draws.h"
#include "support/scene_fixtures.h"

using namespace scenetest;
using testsupport::advanced;
using testsupport::readPixel;

namespace {

const char* const poolPictures[] = {"data/design/velmarislogo.png", "data/phong4.jpg", "data/3.jpg"};

// White water and sparks, a pure green logo.
void writeRipplePoolData() {
    writePicture("data/design/velmarislogo.png", {0, 255, 0});
    writePicture("data/phong4.jpg", {255, 255, 255});
    writePicture("data/3.jpg", {255, 255, 255});
}

}  // namespace

class RipplePoolSceneDrawing : public SceneTest {};

// Init spawns the 400 particles in index order with seven draws each from the shared
// generator, and draws nothing else.
TEST_F(RipplePoolSceneDrawing, RipplePoolSpawnsItsParticlesInOrder) {
    writeRipplePoolData();
    const uint32_t start = 12345;
    Demo::setRandomState(start);
    auto scene = makeScene<Demo::RipplePoolScene>(62);
    ASSERT_TRUE(scene);
    EXPECT_EQ(Demo::randomState(), advanced(start, 7 * Demo::poolParticleCount));
    ASSERT_EQ(scene->particles.size(), size_t(Demo::poolParticleCount));
    EXPECT_EQ(scene->gridWidth, 200);
    EXPECT_EQ(scene->gridHeight, 200);
    ASSERT_EQ(scene->cells.size(), size_t(200 * 200));

    // The first particle's x is the first draw, the last particle's spare the last one.
    Demo::setRandomState(start);
    EXPECT_EQ(scene->particles[0].position.x, Demo::randomSigned());
    Demo::setRandomState(advanced(start, 7 * Demo::poolParticleCount - 1));
    EXPECT_EQ(scene->particles.back().spare, Demo::randomSigned());
    for (const Demo::PoolParticle& p : scene->particles)
        EXPECT_EQ(p.trail[14].y, p.position.y);
}

// update steps the water (stirred only after 29.09 s); render steps only the particles,
// whose splashes kick velocities but move no height.
TEST_F(RipplePoolSceneDrawing, RipplePoolWaterMovesInUpdateOnly) {
    writeRipplePoolData();
    auto scene = makeScene<Demo::RipplePoolScene>(62);
    ASSERT_TRUE(scene);
    float params[100] = {};
    auto heights = [&] {
        std::vector<float> h;
        for (const Demo::PoolCell& cell : scene->cells) h.push_back(cell.height);
        return h;
    };
    auto moving = [&] {
        int n = 0;
        for (const Demo::PoolCell& cell : scene->cells) n += cell.height != 0.0f;
        return n;
    };
    scene->update(params, 29.0f, 0.016f, 0.0f, 40.0f);
    EXPECT_EQ(moving(), 0);
    scene->update(params, 29.5f, 0.016f, 0.0f, 40.0f);
    EXPECT_GT(moving(), 0);
    const std::vector<float> before = heights();
    scene->render(params, 29.5f, 0.016f, 0.0f, 40.0f);
    EXPECT_EQ(heights(), before);

    // Border cells are never stepped; they keep the upward normal the outermost quads use.
    for (const size_t i : {size_t(0), size_t(199), size_t(200 * 100), size_t(200 * 200 - 1)}) {
        EXPECT_EQ(scene->cells[i].normal.x, 0.0f) << i;
        EXPECT_EQ(scene->cells[i].normal.y, 1.0f) << i;
        EXPECT_EQ(scene->cells[i].normal.z, 0.0f) << i;
    }
}

// Whether or not its pictures are there, the scene renders without a GL error and leaves the
// state the layers after it rely on.
TEST_F(RipplePoolSceneDrawing, RipplePoolRendersAndLeavesItsState) {
    for (const bool withData : {false, true}) {
        SCOPED_TRACE(withData ? "with its data" : "with no data");
        if (withData) writeRipplePoolData();
        platform::clearRecordedMessages();
        auto scene = makeScene<Demo::RipplePoolScene>(62);
        ASSERT_TRUE(scene);
        for (const char* picture : poolPictures)
            EXPECT_EQ(messagesAbout(picture), withData ? 0 : missingPictureMessages(picture)) << picture;
        platform::clearRecordedMessages();

        float params[100] = {};
        firstGlError();
        for (const float t : {1.0f, 20.0f, 29.5f}) {
            scene->update(params, t, 0.016f, 0.0f, 40.0f);
            scene->render(params, t, 0.016f, 0.0f, 40.0f);
        }
        EXPECT_EQ(firstGlError(), GLenum(GL_NO_ERROR));
        EXPECT_TRUE(messages().empty());

        EXPECT_TRUE(enabled(GL_FOG));
        EXPECT_EQ(glInt(GL_FOG_MODE), GL_LINEAR);
        EXPECT_EQ(glFloats4(GL_FOG_COLOR), (std::array<float, 4>{0, 0, 0, 1}));
        float start = 0.0f, end = 0.0f;
        glGetFloatv(GL_FOG_START, &start);
        glGetFloatv(GL_FOG_END, &end);
        EXPECT_EQ(start, 80.0f);
        EXPECT_EQ(end, 130.0f);
        EXPECT_FALSE(enabled(GL_LIGHTING));
        EXPECT_FALSE(enabled(GL_CULL_FACE));
        EXPECT_FALSE(enabled(GL_BLEND));
        EXPECT_EQ(glInt(GL_DEPTH_WRITEMASK), GL_TRUE);
        EXPECT_FALSE(enabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(enabled(GL_TEXTURE_GEN_T));
        EXPECT_TRUE(enabled(GL_TEXTURE_2D));
        EXPECT_EQ(glInt(GL_TEXTURE_BINDING_2D), int(scene->logo->glName));
        EXPECT_TRUE(isIdentity(glMatrix(GL_TEXTURE_MATRIX)));
        EXPECT_EQ(glInt(GL_MATRIX_MODE), GL_MODELVIEW);
        expectPerspective(70.0f);
        EXPECT_EQ(glFloats4(GL_CURRENT_COLOR), (std::array<float, 4>{1, 1, 1, 0.5f}));

        // The modelview is the camera turned by 0.3 fadeOut^2 + 7t degrees; with fadeOut 0
        // at t = 29.5 the turn is 206.5 degrees.
        glPushMatrix();
        glLoadIdentity();
        const Demo::PoolView view = Demo::poolView(29.5f, 40.0f);
        gluLookAt(0, 40, 100, 0, view.lookAtY, 0, 0, 1, 0);
        glRotatef(206.5f, 0, 1, 0);
        const auto expected = glMatrix(GL_MODELVIEW_MATRIX);
        glPopMatrix();
        const auto modelview = glMatrix(GL_MODELVIEW_MATRIX);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(modelview[i], expected[i], 1e-4f) << i;
    }
}

// The logo, over the lower right of the window, is invisible before 29 s and opaque from 30 s.
TEST_F(RipplePoolSceneDrawing, RipplePoolLogoFadesInAt29Seconds) {
    writeRipplePoolData();
    auto scene = makeScene<Demo::RipplePoolScene>(62);
    ASSERT_TRUE(scene);
    float params[100] = {};
    const struct {
        float t;
        bool logo;
    } cases[] = {{10.0f, false}, {28.9f, false}, {30.5f, true}};
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        scene->update(params, c.t, 0.016f, 0.0f, 40.0f);
        scene->render(params, c.t, 0.016f, 0.0f, 40.0f);
        const testsupport::Rgba p = readPixel(700, 300);
        const bool green = p.r == 0 && p.g == 255 && p.b == 0;
        EXPECT_EQ(green, c.logo) << "t " << c.t << ": " << p.r << " " << p.g << " " << p.b;
        const testsupport::Rgba left = readPixel(200, 300);  // left of the logo's rectangle
        EXPECT_FALSE(left.r == 0 && left.g == 255 && left.b == 0) << "t " << c.t;
    }
}
