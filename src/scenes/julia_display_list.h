// The Julia surface recorded into a GL display list, so a scene draws it with one call.
#pragma once

#include "scenes/julia_surface.h"

namespace Demo {

// prepareJuliaSurface, then the surface compiled into a new display list (surface->displayList,
// which the grid owns and deletes) and the grid's points and cells freed. Needs a current GL
// context. Returns the triangle count through `triangles` when given.
JuliaSurface compileJuliaSurface(const float constant[4], const JuliaSurfaceSettings& settings = {},
                                 int* triangles = nullptr);

}  // namespace Demo
