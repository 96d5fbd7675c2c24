// Test support: the platform without a display, and a real Mesa GL context to read back.
#pragma once

#include "platform/gl_api.h"
#include "script/system.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace testsupport {

// SDL's offscreen video driver and the recording message sink (echoed to stderr).
void useHeadlessPlatform();

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};
// Reads one pixel of the back buffer; (0, 0) is the bottom-left corner.
Rgba readPixel(int x, int y);

// GL state of the current context.
bool enabled(GLenum capability);
GLint glInt(GLenum what);
std::array<float, 4> glFloats4(GLenum what);
std::array<float, 16> glMatrix(GLenum which);  // e.g. GL_MODELVIEW_MATRIX

// The names below `limit` that name a texture, a display list or an ARB program (vertex or
// fragment) in the current context, each in increasing order. Needs the extension library.
struct GLNames {
    std::vector<GLuint> textures;
    std::vector<GLuint> displayLists;
    std::vector<GLuint> programs;
};
GLNames liveGLNames(GLuint limit = 4096);
// The names of `after` that `before` does not hold.
GLNames addedGLNames(const GLNames& before, const GLNames& after);
bool operator==(const GLNames& a, const GLNames& b);
void PrintTo(const GLNames& names, std::ostream* out);

// Each test gets a fresh 800 x 600 demo system on an offscreen context, with the extension
// library initialised and no messages recorded.
class HeadlessGLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<Demo::System> system;
};

}  // namespace testsupport
