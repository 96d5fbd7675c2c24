// Scenes made through the factory and run in a directory of small data files written by the
// tests, on the offscreen GL context.
#pragma once

#include "gfx/ebr_writer.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "scenes/scene_effect_types.h"
#include "script/effect_factory.h"
#include "support/headless_gl.h"
#include "support/image_fixtures.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace scenetest {

// A fresh working directory with an empty "data/design" folder; the scenes read their files
// relative to it. The previous working directory comes back afterwards.
class SceneTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        previous = std::filesystem::current_path();
        const std::string dir = testsupport::freshDirectory(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir + "/data/design");
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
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

    std::filesystem::path previous;
};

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

// An axis-aligned box of half-size `half`, its faces turned inwards (a room seen from inside).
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

inline void writeMesh(const std::string& path, const Demo::EbrPartData& part) {
    ASSERT_TRUE(Demo::writeEbr(path.c_str(), {part})) << path;
}

// A picture of one colour, PNG or JPEG by the path's extension.
inline void writePicture(const std::string& path, std::vector<unsigned char> colour, int size = 16) {
    const testsupport::Picture picture = testsupport::filled(size, size, std::move(colour));
    const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    ASSERT_TRUE(png ? testsupport::writePng(path, picture) : testsupport::writeJpeg(path, picture))
        << path;
}

// The generator's state after `count` more draws from `state`.
inline uint32_t advanced(uint32_t state, int count) {
    for (int i = 0; i < count; ++i) state = state * 214013u + 2531011u;
    return state;
}

inline bool isOn(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }

inline int getInt(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// A parameter of the texture bound on the active unit.
inline int texParameter(GLenum what) {
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, what, &v);
    return v;
}

inline std::array<float, 4> getFloats4(GLenum what) {
    std::array<float, 4> v{};
    glGetFloatv(what, v.data());
    return v;
}

inline std::array<float, 16> matrix(GLenum which) {
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
}

inline bool isIdentity(const std::array<float, 16>& m) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m[i] - (i % 5 == 0 ? 1.0f : 0.0f)) > 1e-6f) return false;
    return true;
}

// Whether the projection is setPerspective's 4:3 frustum of fovy degrees.
inline void expectPerspective(float fovy) {
    const auto p = matrix(GL_PROJECTION_MATRIX);
    const float f = 1.0f / std::tan(fovy * 3.14159265f / 360.0f);
    EXPECT_NEAR(p[5], f, 1e-4f) << "fovy " << fovy;
    EXPECT_NEAR(p[0], f / (4.0f / 3.0f), 1e-4f) << "fovy " << fovy;
}

// Whether texturing is enabled on a unit, leaving unit 0 active.
inline bool texturingOn(int unit) {
    glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    const bool on = isOn(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    return on;
}

// Drains and returns the first GL error since the last call.
inline GLenum firstGlError() {
    const GLenum first = glGetError();
    while (glGetError() != GL_NO_ERROR) {
    }
    return first;
}

}  // namespace scenetest
