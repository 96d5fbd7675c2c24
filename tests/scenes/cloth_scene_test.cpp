/*
 * Tests the cloth scene in its two phases: hanging still until clothStillTime, then moving and
 * drawn in three blended passes. Each drawing test writes flat-coloured pictures and a box for the
 * tunnel, initialises the scene, renders at chosen times and compares pixels, fog, matrices and
 * other GL state with values worked out here. The camera and fog helpers are shared by both
 * phases, with the camera taking the seconds since the cloth began to move. The files must be
 * written before initialisation, where missing ones are reported.
 */
#include "scenes/cloth_scene.h"

#include "gfx/ebr_mesh.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "scenes/tunnel_effect.h"
#include "support/scene_fixtures.h"

#include <cmath>
#include <memory>

using scenetest::enabled;
using testsupport::readPixel;

namespace {

// A white gloss map, a grey highlight and a dark blue picture, so the passes can be told apart.
void writeClothData() {
    scenetest::writePicture("data/phong.jpg", {128, 128, 128});
    scenetest::writePicture("data/pingviner.jpg", {0, 0, 100});
    // Red belongs to neither the cloth's picture nor its highlight, so binding one of these by
    // mistake would upset the expected pixel colours.
    scenetest::writePicture("data/bigpart.jpg", {255, 0, 0});
    scenetest::writePicture("data/fraktal.jpg", {255, 0, 0});
    scenetest::writePicture("data/glossmap.jpg", {255, 255, 255});
    scenetest::writePicture("data/design/typo.png", {255, 255, 0, 255});
    scenetest::writePicture("data/3.jpg", {90, 90, 90});
    scenetest::writeMesh("data/tgtunnel.ebr", scenetest::box({-15, 0, -15}, {15, 200, 15}, true));
}

std::unique_ptr<Demo::ClothScene> initCloth(Demo::System* system) {
    auto scene = std::make_unique<Demo::ClothScene>();
    // Must come before init, which hands the pointer on to the tunnel it creates.
    scene->system = system;
    scene->init("");
    return scene;
}

void renderAt(Demo::ClothScene& scene, float t) { scene.render(nullptr, t, 0.016f, 0.0f, 40.0f); }

// Expected modelview u seconds after the cloth starts to move. At u = 0 the eye is at (-0.5, 11,
// 16.5) looking straight along -z; at u = 3 it has risen to y = 14, backed off to z = 23.1, and
// the scene is turned by 3 degrees.
std::array<float, 16> clothCamera(float u) {
    return scenetest::matrixOf([u] {
        gluLookAt(-0.5f, u + 11.0f, 2.2f * u + 16.5f, -0.5f, 11.0f, 0.0f, 0.0f, 1.0f, 0.0f);
        if (u != 0.0f) glRotatef(u, 0.0f, 1.0f, 0.3f);
        // Called last, so it acts on the vertices first: the cloth spans x from 0 to 19, and its
        // middle, 9.5, lands on -0.5, where the camera looks.
        glTranslatef(-10.0f, 0.0f, 0.0f);
    });
}

// Linear fog leaves anything nearer than 30 unchanged, so the cloth, 16.5 away at rest and about
// 23 at u = 3, keeps its exact colours.
void expectClothFog() {
    EXPECT_TRUE(enabled(GL_FOG));
    EXPECT_EQ(scenetest::glInt(GL_FOG_MODE), GL_LINEAR);
    float start = 0, end = 0;
    glGetFloatv(GL_FOG_START, &start);
    glGetFloatv(GL_FOG_END, &end);
    EXPECT_EQ(start, 30.0f);
    EXPECT_EQ(end, 70.0f);
    EXPECT_EQ(scenetest::glFloats4(GL_FOG_COLOR), (std::array<float, 4>{0, 0, 0, 1}));
}

}  // namespace

class ClothSceneDrawing : public scenetest::SceneTest {};

TEST_F(ClothSceneDrawing, ClothSceneBuildsTheClothAndItsTunnel) {
    writeClothData();
    auto scene = initCloth(system.get());
    EXPECT_TRUE(platform::recordedMessages().empty());
    EXPECT_EQ(scene->cloth->columns, 20);
    EXPECT_EQ(scene->cloth->rows, 15);
    // The rows refer to the scene's own corner vectors rather than copies. With 20 columns one
    // unit apart, x runs from 0 to 19.
    const struct {
        const Demo::Vec3& corner;
        float x;
    } corners[] = {{scene->restTopRight, 19.0f}, {scene->restTopLeft, 0.0f}};
    for (const auto& c : corners) {
        EXPECT_EQ(c.corner.x, c.x);
        EXPECT_EQ(c.corner.y, 18.0f);
        EXPECT_EQ(c.corner.z, 0.0f);
    }
    // Fatal, unlike the checks around it, because the next lines dereference the tunnel.
    ASSERT_NE(scene->tunnel, nullptr);
    EXPECT_EQ(scene->tunnel->system, system.get());
    EXPECT_EQ(scene->tunnel->tunnelMesh->partCount, 1);
    for (const auto* texture : {scene->phongTexture.get(), scene->clothTexture.get(),
                                scene->bigpartTexture.get(), scene->fraktalTexture.get(),
                                scene->glossTexture.get()})
        EXPECT_NE(texture->glName, 0u);
}

// Until 7.27 s the cloth hangs at rest, drawn once with its picture in front of the tunnel.
TEST_F(ClothSceneDrawing, StillClothShowsItsPictureAndStaysAtRest) {
    writeClothData();
    auto scene = initCloth(system.get());
    // A fresh cloth of the same 20 x 15 size serves as the reference, so index n names the same
    // point in both.
    const Demo::Cloth rest(20, 15);
    // The last time is the limit itself, which still counts as rest.
    for (float t : {1.0f, 4.0f, 7.27f}) {
        while (glGetError() != GL_NO_ERROR) {
        }
        renderAt(*scene, t);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        for (size_t n = 0; n < rest.positions.size(); ++n) {
            // Compared exactly: even one small simulation step would show as a difference.
            EXPECT_EQ(scene->cloth->positions[n].y, rest.positions[n].y) << n;
            EXPECT_EQ(scene->cloth->normals[n].z, 1.0f) << n;
        }
        // The still cloth fills the view, nearer than the fog.
        const auto p = readPixel(400, 300);
        EXPECT_NEAR(p.r, 0, 4);
        EXPECT_NEAR(p.g, 0, 4);
        EXPECT_NEAR(p.b, 100, 4);
        // A point near a corner of the window shows that the cloth covers more than the centre.
        EXPECT_NEAR(readPixel(5, 595).b, 100, 4);
    }
    expectClothFog();
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_TRUE(enabled(GL_TEXTURE_2D));
    EXPECT_EQ(scenetest::glInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(scene->clothTexture->glName));
    EXPECT_EQ(scenetest::glFloats4(GL_CURRENT_COLOR), (std::array<float, 4>{1, 1, 1, 1}));
    const auto projection = scenetest::matrixOf([] { gluPerspective(45.0, 4.0 / 3.0, 1.0, 10000.0); });
    scenetest::expectMatrixNear(scenetest::glMatrix(GL_PROJECTION_MATRIX), projection, "projection");
    scenetest::expectMatrixNear(scenetest::glMatrix(GL_MODELVIEW_MATRIX), clothCamera(0.0f), "modelview");
}

// While the gloss is opaque the three passes give picture + highlight x gloss.
TEST_F(ClothSceneDrawing, MovingClothBlendsItsThreePasses) {
    writeClothData();
    auto scene = initCloth(system.get());
    const float u = 3.0f;
    while (glGetError() != GL_NO_ERROR) {
    }
    renderAt(*scene, Demo::clothStillTime + u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Picture (0, 0, 100) plus highlight 128 times gloss 255/255 gives (128, 128, 228); the
    // tolerance absorbs rounding.
    const auto p = readPixel(400, 300);
    EXPECT_NEAR(p.r, 128, 4);
    EXPECT_NEAR(p.g, 128, 4);
    EXPECT_NEAR(p.b, 228, 4);

    expectClothFog();
    EXPECT_FALSE(enabled(GL_BLEND));
    EXPECT_FALSE(enabled(GL_TEXTURE_2D));
    // The passes redraw the same cloth at equal depth, which GL_LESS would reject after the first
    // one.
    EXPECT_EQ(scenetest::glInt(GL_DEPTH_FUNC), GL_LEQUAL);
    const float t = Demo::clothStillTime + u;
    // Subtracting again repeats the float rounding of the sum, so this may differ slightly from u.
    const float uNow = t - Demo::clothStillTime;
    // The alpha is about 7.27 - 3 = 4.27; blending clamps it to 1, which is why the gloss counts
    // as opaque in the pixel check above.
    EXPECT_NEAR(scenetest::glFloats4(GL_CURRENT_COLOR)[3], Demo::clothStillTime - uNow, 1e-5f);
    scenetest::expectMatrixNear(scenetest::glMatrix(GL_MODELVIEW_MATRIX), clothCamera(uNow), "modelview");
}

TEST_F(ClothSceneDrawing, ClothSceneWithoutItsFilesReportsThemAndStillRenders) {
    auto scene = initCloth(system.get());
    // The tunnel's PNG is absent as well but adds no message, since an unreadable PNG is not
    // reported.
    EXPECT_EQ(platform::recordedMessages().size(), 7u);  // five JPEGs, the tunnel's mesh and JPEG
    while (glGetError() != GL_NO_ERROR) {
    }
    // One time at rest, one in motion with the gloss opaque, and one where the gloss alpha, 7.27 -
    // 8.73, is already negative.
    for (float t : {1.0f, 9.0f, 16.0f}) renderAt(*scene, t);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
