// The logos that close the scenes: a 512 x 512 picture over the right of the window.
#pragma once

namespace Demo {

class Texture;

// The logo in window pixels from (288, y) to (800, y + 512), blended over the frame by `alpha`
// (GL clamps it). Leaves colour (1, 1, 1, alpha), blending off with (SRC_ALPHA,
// ONE_MINUS_SRC_ALPHA) set, and whatever drawScreenQuad leaves.
void drawLogoOverlay(Texture& logo, float y, float alpha);

}  // namespace Demo
