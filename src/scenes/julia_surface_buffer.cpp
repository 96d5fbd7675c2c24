#include "scenes/julia_surface_buffer.h"

#include "gfx/triangle_buffer.h"
#include "scenes/iso_surface.h"

namespace Demo {

JuliaSurface buildJuliaSurfaceBuffer(const float constant[4], const JuliaSurfaceSettings& settings,
                                     TriangleBuffer& buffer, int* triangles) {
    JuliaSurface result = prepareJuliaSurface(constant, settings);
    IsoGrid& grid = *result.surface;
    {
        IsoSurface surface = extractIsoSurface(grid.values.data(), grid.size);
        computeIsoSurfaceNormals(surface, grid.values.data(), grid.size);
        buffer.build(surface.normals.data(), surface.positions.data(), surface.vertexCount(),
                     surface.triangles.data(), surface.triangles.size());
        if (triangles) *triangles = surface.triangleCount();
    }
    grid.releaseGrid();
    return result;
}

}  // namespace Demo
