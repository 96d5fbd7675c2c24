// The Julia surface in GL buffer objects, so a scene draws it with one indexed call.
#pragma once

#include "surface/julia_surface.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Demo {

class TriangleBuffer;

// The surface as TriangleBuffer::build takes it: vertex i has normals[3i..3i+2] and
// positions[3i..3i+2], numbered in the order the triangles first use them, so each stretch of
// triangles refers to a short stretch of vertices.
struct JuliaSurfaceMesh {
    JuliaSurface built;  // the field and the grid, the grid's values freed
    std::vector<float> normals;
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    bool cancelled = false;  // stopped early: no triangles

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
};

// prepareJuliaSurface, then the surface's indexed triangles (iso_surface.h) with their normals,
// and the grid's values freed. No GL, so it may run on any thread. When `cancel` is given and
// becomes true, the build stops after its current stage and returns a cancelled mesh.
JuliaSurfaceMesh buildJuliaSurfaceMesh(const float constant[4], const JuliaSurfaceSettings& settings,
                                       const std::atomic<bool>* cancel = nullptr);

// Puts the mesh's triangles into buffer, replacing what it held. The buffer draws exactly the
// triangles, vertices and order IsoGrid::drawSurface sends. Needs a current GL context.
void putJuliaSurfaceInBuffer(const JuliaSurfaceMesh& mesh, TriangleBuffer& buffer);

}  // namespace Demo
