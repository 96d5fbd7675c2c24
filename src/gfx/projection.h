// The projections the layers draw with: a perspective camera, or screen space for a while.
// Each leaves the modelview matrix selected, whatever mode was selected before.
#pragma once

namespace Demo {

// The 4:3 aspect of the scenes' fixed cameras, as the double gluPerspective takes.
constexpr double sceneAspect = 1.3333333333333333;

// Projection = identity x gluPerspective(fovy degrees, aspect, zNear, zFar); the modelview
// matrix keeps its value.
void loadPerspective(double fovy, double aspect, double zNear, double zFar);

// loadPerspective at the scene aspect with near 1 and far 10000, then the modelview matrix
// set to the identity.
void setPerspective(float fovy);

// Pushes projection and modelview and sets both to the identity, so vertices are in
// normalised device coordinates. Pair with popScreenMatrices; between the two, the caller
// may change anything but the depth of either stack.
void pushScreenMatrices();
// Pops projection and modelview, restoring both as they were at pushScreenMatrices.
void popScreenMatrices();

}  // namespace Demo
