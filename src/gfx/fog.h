// Fog set-ups shared by the scenes.
#pragma once

namespace Demo {

// Fog on, linear from start to end (eye-space distances), in an opaque grey: colour
// (grey, grey, grey, 1), 0 black and 1 white.
void enableLinearFog(float start, float end, float grey);

}  // namespace Demo
