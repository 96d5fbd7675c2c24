// Pixel checks and a small texture for the tests of gfx's drawing functions.
#pragma once

#include "platform/gl_api.h"
#include "support/headless_gl.h"

namespace drawingtest {

inline bool isWhite(const testsupport::Rgba& p) { return p.r == 255 && p.g == 255 && p.b == 255; }
inline bool isBlack(const testsupport::Rgba& p) { return p.r == 0 && p.g == 0 && p.b == 0; }

// A 1 x 2 texture, bound and enabled: row 0 (t = 0) red, row 1 blue.
inline GLuint makeRedOverBlueTexture() {
    const unsigned char rows[] = {255, 0, 0, 255, 0, 0, 255, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glEnable(GL_TEXTURE_2D);
    return name;
}

}  // namespace drawingtest
