// Small GL helpers shared by the scene effects.
#pragma once

namespace Demo {

// Projection = a 4:3 perspective of fovy degrees from near to far; the modelview matrix is
// selected again afterwards and left as it was.
void sceneProjection(double fovy, double zNear, double zFar);

// Fog on, linear from start to end, in an opaque grey (0 black, 1 white).
void sceneLinearFog(float start, float end, float grey);

}  // namespace Demo
