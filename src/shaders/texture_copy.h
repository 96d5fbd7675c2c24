// Draws a texture over the whole viewport, texel for texel when the two are the same size:
// how a screen pass that renders offscreen (it reads its own output) puts that output on the
// screen. Main thread, a context current.
#pragma once

#include "shaders/glsl_program.h"

namespace Demo {

class TextureCopy {
public:
    // Builds the program; ok() is false when it did not build (its problems were reported).
    void init();
    bool ok() const { return program_.ok(); }
    // Binds texture on unit 0 and draws with the program, leaving both bound: blending and
    // the rest of the state are the caller's.
    void draw(unsigned int texture);

private:
    GlslProgram program_;
};

extern const char* const textureCopyName;  // where the program's lines are placed

}  // namespace Demo
