// The Julia surface in GL buffer objects, so a scene draws it with one indexed call.
#pragma once

#include "scenes/julia_surface.h"

namespace Demo {

class TriangleBuffer;

// prepareJuliaSurface, then the surface's indexed triangles (iso_surface.h) with their normals
// put into buffer, replacing what it held, and the grid's values freed. The buffer draws
// exactly the triangles, vertices and order IsoGrid::drawSurface sends. Needs a current GL
// context. Returns the triangle count through `triangles` when given.
JuliaSurface buildJuliaSurfaceBuffer(const float constant[4], const JuliaSurfaceSettings& settings,
                                     TriangleBuffer& buffer, int* triangles = nullptr);

}  // namespace Demo
