// Cube maps as a `cube:` channel gives them: RGBA8, linear with mipmaps, clamped to the edge,
// each face uploaded as its file stores it, top row first at t = 0, as Shadertoy uploads its
// cube maps (GL's face orientation: built_in_pictures.h's cubeFaceDirection). Main thread, a
// context current.
#pragma once

#include "shaders/owned_gl_objects.h"

#include <string>

namespace Demo {

// The cube map a `cube:` channel names, or the reason it cannot be made (empty texture):
//   ""             the generated environment (built_in_pictures.h)
//   "data/sky_*.png"  six square faces of one size, the * standing for px nx py ny pz nz
//   "data/cross.png"  one picture of a horizontal cross, 4 faces wide and 3 high:
//                     +Y above the second column, then -X +Z +X -Z, and -Y below
OwnedTexture loadCubeTexture(const std::string& name, std::string& problem);
// Six black faces of 1 x 1, what a cube channel that did not load reads.
OwnedTexture blackCubeTexture();

}  // namespace Demo
