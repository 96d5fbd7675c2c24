// Sphere-map texture-coordinate generation (s and t) on the active texture unit.
#pragma once

namespace Demo {

// Sets GL_SPHERE_MAP as the generation mode of s and t and enables both.
void enableSphereMap();
// Disables generation of s and t; the mode stays.
void disableSphereMap();

}  // namespace Demo
