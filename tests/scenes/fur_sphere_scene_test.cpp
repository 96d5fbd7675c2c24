#include "scenes/fur_sphere_scene.h"

#include "gfx/ebr_mesh.h"
#include "gfx/texture.h"
#include "support/scene_fixtures.h"

using namespace scenetest;
using testsupport::readPixel;

namespace {

// Everything the fur sphere reads: a sphere of radius 20 inside a room of half-size 10 (100
// once the scene scales it), grey and white pictures and a black logo.
void writeFurSphereData() {
    writeMesh("data/sphere.ebr", sphere(20.0f, 12, 8));
    writeMesh("data/blockroom.ebr", room(10.0f));
    writePicture("data/design/dastomel.png", {0, 0, 0});
    writePicture("data/phong4.jpg", {200, 200, 200});
    writePicture("data/sand.jpg", {180, 150, 100});
    writePicture("data/fur.png", {255, 255, 255, 128});
    writePicture("data/fin.png", {255, 255, 255, 128});
    writePicture("data/fractaloverlay1.png", {255, 0, 255});
}

const char* const furPictures[] = {"data/design/dastomel.png", "data/phong4.jpg", "data/sand.jpg",
                                   "data/fur.png", "data/fin.png", "data/fractaloverlay1.png"};

}  // namespace

class FurSphereSceneDrawing : public SceneTest {};

// Whether or not its files are there, the scene renders without a GL error and leaves the
// state the layers after it rely on; missing files are reported once each, by the loaders.
TEST_F(FurSphereSceneDrawing, FurSphereRendersAndLeavesItsState) {
    for (const bool withData : {false, true}) {
        SCOPED_TRACE(withData ? "with its data" : "with no data");
        if (withData) writeFurSphereData();
        platform::clearRecordedMessages();
        auto scene = makeScene<Demo::FurSphereScene>(64);
        ASSERT_TRUE(scene);

        if (withData) {
            EXPECT_TRUE(messages().empty());
            ASSERT_EQ(scene->deformedSphere->partCount, 1);
            EXPECT_EQ(scene->furCoords.size(), 2 * size_t(scene->deformedSphere->parts[0]->vertexCount));
            EXPECT_EQ(scene->glowTexture->width, 128);
            EXPECT_EQ(scene->glowTexture->height, 128);
            glBindTexture(GL_TEXTURE_2D, scene->finTexture->glName);
            EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
            EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_T), GL_CLAMP);
        } else {
            EXPECT_EQ(messagesAbout("data/sphere.ebr"), 2);
            EXPECT_EQ(messagesAbout("data/blockroom.ebr"), 1);
            for (const char* picture : furPictures)
                EXPECT_EQ(messagesAbout(picture), missingPictureMessages(picture)) << picture;
            EXPECT_EQ(scene->deformedSphere->partCount, 0);
            EXPECT_TRUE(scene->furCoords.empty());
        }
        platform::clearRecordedMessages();

        float params[100] = {};
        firstGlError();
        // Across the cut at 14.5 s, with the music loud.
        system->syncChannels[1] = 0.8f;
        system->syncChannels[3] = 5.0f;
        for (const float t : {0.5f, 1.0f, 14.4f, 14.6f}) scene->render(params, t, 0.016f, 0.0f, 30.0f);
        system->syncChannels[1] = system->syncChannels[3] = 0.0f;
        EXPECT_EQ(firstGlError(), GLenum(GL_NO_ERROR));
        EXPECT_TRUE(messages().empty());

        EXPECT_FALSE(enabled(GL_LIGHTING));
        EXPECT_TRUE(enabled(GL_LIGHT0));
        EXPECT_FALSE(enabled(GL_BLEND));
        EXPECT_TRUE(enabled(GL_DEPTH_TEST));
        EXPECT_EQ(glInt(GL_DEPTH_WRITEMASK), GL_TRUE);
        EXPECT_FALSE(enabled(GL_CULL_FACE));
        EXPECT_FALSE(enabled(GL_TEXTURE_GEN_S));
        EXPECT_TRUE(texturingOn(0));
        EXPECT_FALSE(texturingOn(1));
        EXPECT_EQ(glInt(GL_TEXTURE_BINDING_2D), int(scene->logo->glName));
        EXPECT_EQ(glInt(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
        // The shell pass selects client unit 1; the scene selects unit 0 again.
        EXPECT_EQ(glInt(GL_CLIENT_ACTIVE_TEXTURE_ARB), GL_TEXTURE0_ARB);
        EXPECT_FALSE(enabled(GL_TEXTURE_COORD_ARRAY));
        EXPECT_EQ(glInt(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_TRUE(isIdentity(glMatrix(GL_TEXTURE_MATRIX)));
        const auto viewport = glFloats4(GL_VIEWPORT);
        EXPECT_EQ(viewport[2], 800.0f);
        EXPECT_EQ(viewport[3], 600.0f);
        expectPerspective(90.0f);
        EXPECT_EQ(glFloats4(GL_CURRENT_COLOR), (std::array<float, 4>{1, 1, 1, 1}));
        const auto diffuse = [] {
            std::array<float, 4> v{};
            glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v.data());
            return v;
        }();
        EXPECT_EQ(diffuse, (std::array<float, 4>{0.8f, 0.8f, 0.8f, 1.0f}));
        float shininess = 0.0f;
        glGetMaterialfv(GL_BACK, GL_SHININESS, &shininess);
        EXPECT_EQ(shininess, 15.0f);

        if (withData) {
            // The deformation and the shells come from the rest sphere every frame: part 0 of
            // the deformed sphere holds the last shell's coordinates, 1.4 T0 plus its shift.
            const Demo::EbrPart& p = *scene->deformedSphere->parts[0];
            const Demo::EbrPart& p0 = *scene->restSphere->parts[0];
            const float t = 34.6f;
            EXPECT_NEAR(p.texCoords[2], 1.4f * p0.texCoords[2] + 0.0025f * 14 * std::sin(t), 1e-5f);
            EXPECT_NEAR(p.texCoords[3], 1.4f * p0.texCoords[3] + 0.0015f * 14 * std::sin(0.3f * t), 1e-5f);
            EXPECT_EQ(scene->furCoords[2], 4.4f * p0.texCoords[2]);
        }
    }
}

// The logo is added onto the frame inside its rectangle, (0, -155) to (512, 357), and nowhere
// else: the same frame with a grey logo instead of a black one is 64 brighter there.
TEST_F(FurSphereSceneDrawing, FurSphereAddsItsLogo) {
    writeFurSphereData();
    writePicture("data/grey.png", {64, 64, 64});
    auto scene = makeScene<Demo::FurSphereScene>(64);
    ASSERT_TRUE(scene);
    float params[100] = {};
    // The solid pass uses the texture coordinates the previous frame's shells left, so the
    // second frame at a time is the one that repeats.
    scene->render(params, 2.0f, 0.016f, 0.0f, 30.0f);
    scene->render(params, 2.0f, 0.016f, 0.0f, 30.0f);
    const testsupport::Rgba inside = readPixel(256, 200), outside = readPixel(700, 500);
    scene->logo = std::make_unique<Demo::Texture>("data/grey.png");
    scene->render(params, 2.0f, 0.016f, 0.0f, 30.0f);
    const testsupport::Rgba brighter = readPixel(256, 200), same = readPixel(700, 500);
    ASSERT_LE(inside.r, 191);
    ASSERT_LE(inside.g, 191);
    EXPECT_NEAR(brighter.r, inside.r + 64, 1);
    EXPECT_NEAR(brighter.g, inside.g + 64, 1);
    EXPECT_NEAR(brighter.b, std::min(255, inside.b + 64), 1);
    EXPECT_EQ(same.r, outside.r);
    EXPECT_EQ(same.g, outside.g);
    EXPECT_EQ(same.b, outside.b);
}
