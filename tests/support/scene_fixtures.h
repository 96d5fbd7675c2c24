// Scenes on the offscreen GL context, run in a directory of small data files written by the
// tests: the fixture, the file writers, the shapes they write and the GL state the tests read.
#pragma once

#include "gfx/ebr_writer.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "scenes/scene_effect_types.h"
#include "script/effect_factory.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"
#include "support/test_folder.h"
#include "surface/julia_surface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scenetest {

using Colour = std::vector<unsigned char>;

// Each test runs in a fresh working directory, named after the test, with an empty
// "data/design" folder; the scenes open their files relative to it ("data/..."). The previous
// working directory comes back afterwards.
class SceneTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        folder.emplace("data/design");
    }
    void TearDown() override {
        folder.reset();
        HeadlessGLTest::TearDown();
    }

    // The scene of type id as the loader makes it: created, given the system, initialised.
    template <class Scene>
    std::unique_ptr<Scene> makeScene(int id) {
        Demo::registerSceneEffectTypes();
        std::unique_ptr<Demo::Effect> effect(Demo::createEffect(id));
        auto* scene = dynamic_cast<Scene*>(effect.get());
        if (!scene) {
            ADD_FAILURE() << "id " << id << " does not make the expected class";
            return nullptr;
        }
        effect.release();
        scene->system = system.get();
        scene->init("");
        return std::unique_ptr<Scene>(scene);
    }

    std::optional<testsupport::TestFolder> folder;
};

// A square picture of one colour, PNG or JPEG by the path's extension; three components make
// RGB, four RGBA (PNG only).
inline void writePicture(const std::string& path, Colour colour, int size = 8) {
    const testsupport::Picture picture = testsupport::filled(size, size, std::move(colour));
    const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    ASSERT_TRUE(png ? testsupport::writePng(path, picture) : testsupport::writeJpeg(path, picture))
        << path;
}

// The fractal surface on a grid of 40 points per axis: the same shape, coarser, built in a few
// milliseconds.
inline const Demo::JuliaSurfaceSettings smallSurface{7, 40, 0.0f, 1};

// A one-part .ebr mesh.
inline void writeMesh(const std::string& path, const Demo::EbrPartData& part) {
    ASSERT_TRUE(Demo::writeEbr(path.c_str(), {part})) << path;
}

inline const std::vector<platform::RecordedMessage>& messages() {
    return platform::recordedMessages();
}

// Every recorded message titled with path (the loaders title theirs with the file).
inline int messagesAbout(const std::string& path) {
    int n = 0;
    for (const auto& m : messages()) n += m.title == path;
    return n;
}

// Messages the texture loader gives for a missing picture: one for a JPEG, none for a PNG
// (whose reader fails silently).
inline int missingPictureMessages(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0 ? 0 : 1;
}

// A UV sphere of the given radius around the origin, counter-clockwise seen from outside, so
// its computed normals point outwards. With centre, one more vertex sits at the origin (used
// by no triangle).
inline Demo::EbrPartData sphere(float radius, int slices, int stacks, bool centre = false) {
    Demo::EbrPartData part;
    part.name = "sphere";
    const float pi = 3.14159265f;
    for (int i = 0; i <= stacks; ++i) {
        const float v = float(i) / float(stacks);
        const float polar = pi * v;
        for (int j = 0; j <= slices; ++j) {
            const float u = float(j) / float(slices);
            const float azimuth = 2.0f * pi * u;
            part.positions.insert(part.positions.end(),
                                  {radius * std::sin(polar) * std::cos(azimuth), radius * std::cos(polar),
                                   -radius * std::sin(polar) * std::sin(azimuth)});
            part.texCoords.insert(part.texCoords.end(), {u, v});
        }
    }
    const uint32_t row = uint32_t(slices + 1);
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            const uint32_t a = uint32_t(i) * row + uint32_t(j), b = a + row;
            part.indices.insert(part.indices.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    }
    if (centre) {
        part.positions.insert(part.positions.end(), {0.0f, 0.0f, 0.0f});
        part.texCoords.insert(part.texCoords.end(), {0.5f, 0.5f});
    }
    return part;
}

// A cube of half-size `half` on eight shared corners, its faces turned inwards (a room seen
// from inside); shared corners give it averaged normals.
inline Demo::EbrPartData room(float half) {
    Demo::EbrPartData part;
    part.name = "room";
    const float h = half;
    const float corners[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                                 {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    for (const auto& c : corners) {
        part.positions.insert(part.positions.end(), {c[0], c[1], c[2]});
        part.texCoords.insert(part.texCoords.end(), {(c[0] + h) / (2 * h), (c[1] + h) / (2 * h)});
    }
    // Each face as two triangles, wound counter-clockwise seen from inside.
    const uint32_t faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                                  {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    for (const auto& f : faces)
        part.indices.insert(part.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    return part;
}

// An axis-aligned box from lo to hi as twelve triangles on four corners of its own per face
// (flat normals), wound to face out of the box or, for a room seen from inside, into it.
inline Demo::EbrPartData box(std::array<float, 3> lo, std::array<float, 3> hi, bool inward) {
    Demo::EbrPartData part;
    part.name = "box";
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const uint32_t base = static_cast<uint32_t>(part.positions.size() / 3);
            const float corners[4][2] = {{lo[u], lo[v]}, {hi[u], lo[v]}, {hi[u], hi[v]}, {lo[u], hi[v]}};
            for (const auto& c : corners) {
                float p[3];
                p[axis] = side ? hi[axis] : lo[axis];
                p[u] = c[0];
                p[v] = c[1];
                part.positions.insert(part.positions.end(), p, p + 3);
                part.texCoords.push_back(c[0] == lo[u] ? 0.0f : 1.0f);
                part.texCoords.push_back(c[1] == lo[v] ? 0.0f : 1.0f);
            }
            // (u, v, axis) is right-handed, so counter-clockwise in (u, v) faces +axis.
            const bool facesPlus = (side == 1) != inward;
            const uint32_t order[6] = {0, 1, 2, 0, 2, 3};
            const uint32_t flipped[6] = {0, 2, 1, 0, 3, 2};
            for (uint32_t k : facesPlus ? order : flipped) part.indices.push_back(base + k);
        }
    }
    return part;
}

using testsupport::enabled;
using testsupport::glFloats4;
using testsupport::glInt;
using testsupport::glMatrix;

// A parameter of the texture bound on the active unit.
inline int texParameter(GLenum what) {
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, what, &v);
    return v;
}

// Whether texturing is enabled on a unit, leaving unit 0 active.
inline bool texturingOn(int unit) {
    glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    const bool on = enabled(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    return on;
}

// Level 0 of a texture as RGB bytes, bottom row first.
inline std::vector<unsigned char> texels(GLuint name, int width, int height) {
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

// Whether the window shows the full-window viewport.
inline bool fullWindowViewport() {
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, v);
    return v[0] == 0 && v[1] == 0 && v[2] == 800 && v[3] == 600;
}

inline bool isIdentity(const std::array<float, 16>& m) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m[i] - (i % 5 == 0 ? 1.0f : 0.0f)) > 1e-6f) return false;
    return true;
}

// The matrix that `build` makes from the identity, computed on the modelview stack and
// restored.
template <class Build>
std::array<float, 16> matrixOf(Build build) {
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    build();
    const std::array<float, 16> m = glMatrix(GL_MODELVIEW_MATRIX);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(mode));
    return m;
}

inline void expectMatrixNear(const std::array<float, 16>& actual,
                             const std::array<float, 16>& expected, const char* what) {
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f * (1.0f + std::fabs(expected[i])))
            << what << " element " << i;
}

// Whether the projection is setPerspective's 4:3 frustum of fovy degrees.
inline void expectPerspective(float fovy) {
    const auto p = glMatrix(GL_PROJECTION_MATRIX);
    const float f = 1.0f / std::tan(fovy * 3.14159265f / 360.0f);
    EXPECT_NEAR(p[5], f, 1e-4f) << "fovy " << fovy;
    EXPECT_NEAR(p[0], f / (4.0f / 3.0f), 1e-4f) << "fovy " << fovy;
}

// Drains and returns the first GL error since the last call.
inline GLenum firstGlError() {
    const GLenum first = glGetError();
    while (glGetError() != GL_NO_ERROR) {
    }
    return first;
}

}  // namespace scenetest
