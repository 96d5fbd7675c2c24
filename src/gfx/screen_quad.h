// A textured quad drawn over the screen, in normalised device coordinates or window pixels.
// Both draw in screen space (pushScreenMatrices) and restore both matrices, draw without
// depth test and turn depth testing on afterwards, and leave the modelview matrix selected.
// They bind nothing and leave texturing, blending and colour to the caller.
#pragma once

namespace Demo {

// Texture (0, 0) at (x, y), (1, 1) at (x + w, y + h); a negative h flips the picture
// vertically.
void drawQuadNdc(float x, float y, float w, float h);
// The same quad in window pixels, origin at the bottom-left. Also resets the active unit's
// texture matrix to the identity and leaves face culling disabled.
void drawQuadPixels(float x, float y, float w, float h);

}  // namespace Demo
