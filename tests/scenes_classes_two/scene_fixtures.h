// Data directories for the scene tests: small pictures and meshes written under a fresh
// directory, which becomes the working directory while the fixture lives (the scenes open
// their files as "data/...").
#pragma once

#include "gfx/ebr_writer.h"
#include "platform/gl_api.h"
#include "support/image_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace scenetest {

using Colour = std::vector<unsigned char>;

class SceneData {
public:
    explicit SceneData(const std::string& name)
        : previous(std::filesystem::current_path()), root(testsupport::freshDirectory(name)) {
        std::filesystem::create_directories(root + "/data/design");
        std::filesystem::current_path(root);
    }
    ~SceneData() { std::filesystem::current_path(previous); }
    SceneData(const SceneData&) = delete;
    SceneData& operator=(const SceneData&) = delete;

    // An 8 x 8 picture of one colour (RGB for JPEG, RGBA for PNG).
    void jpeg(const std::string& path, Colour rgb) {
        EXPECT_TRUE(testsupport::writeJpeg(path, testsupport::filled(8, 8, std::move(rgb))));
    }
    void png(const std::string& path, Colour rgba) {
        EXPECT_TRUE(testsupport::writePng(path, testsupport::filled(8, 8, std::move(rgba))));
    }
    void mesh(const std::string& path, const std::vector<Demo::EbrPartData>& parts) {
        EXPECT_TRUE(Demo::writeEbr(path.c_str(), parts));
    }

private:
    std::filesystem::path previous;
    std::string root;
};

// An axis-aligned box from lo to hi as twelve triangles, wound to face out of the box or, for
// a room seen from inside, into it.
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

inline std::array<float, 16> glMatrix(GLenum which) {
    std::array<float, 16> m{};
    glGetFloatv(which, m.data());
    return m;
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

inline bool enabled(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }

inline std::array<float, 4> glFloats4(GLenum what) {
    std::array<float, 4> v{};
    glGetFloatv(what, v.data());
    return v;
}

inline GLint glInt(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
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

}  // namespace scenetest
