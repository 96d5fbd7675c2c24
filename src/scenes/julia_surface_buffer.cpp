#include "scenes/julia_surface_buffer.h"

#include "gfx/triangle_buffer.h"
#include "scenes/iso_surface.h"

#include <cstdint>
#include <vector>

namespace Demo {
namespace {

// The surface's vertices renumbered in the order the triangles first use them, so each stretch
// of triangles refers to a short stretch of vertices.
void putInBuffer(const IsoSurface& surface, TriangleBuffer& buffer) {
    constexpr uint32_t unused = UINT32_MAX;
    std::vector<uint32_t> renumbered(surface.vertexCount(), unused);
    std::vector<uint32_t> indices(surface.triangles.size());
    std::vector<float> normals, positions;
    normals.reserve(surface.normals.size());
    positions.reserve(surface.positions.size());
    for (size_t n = 0; n < surface.triangles.size(); ++n) {
        const uint32_t old = surface.triangles[n];
        if (renumbered[old] == unused) {
            renumbered[old] = static_cast<uint32_t>(positions.size() / 3);
            normals.insert(normals.end(), &surface.normals[3 * size_t(old)], &surface.normals[3 * size_t(old)] + 3);
            positions.insert(positions.end(), &surface.positions[3 * size_t(old)], &surface.positions[3 * size_t(old)] + 3);
        }
        indices[n] = renumbered[old];
    }
    buffer.build(normals, positions, indices);
}

}  // namespace

JuliaSurface buildJuliaSurfaceBuffer(const float constant[4], const JuliaSurfaceSettings& settings,
                                     TriangleBuffer& buffer, int* triangles) {
    JuliaSurface result = prepareJuliaSurface(constant, settings);
    IsoGrid& grid = *result.surface;
    {
        IsoSurface surface = extractIsoSurface(grid.values.data(), grid.size);
        computeIsoSurfaceNormals(surface, grid.values.data(), grid.size);
        putInBuffer(surface, buffer);
        if (triangles) *triangles = surface.triangleCount();
    }
    grid.releaseGrid();
    return result;
}

}  // namespace Demo
