/*
 * Turns a Julia field into an indexed triangle mesh in stages, polling the cancel flag between
 * them, and leaves the upload as a separate call. Triangles and normals both come from the grid's
 * values, which are released once the mesh has its own copies.
 */
#include "scenes/julia_surface_buffer.h"

#include "gfx/triangle_buffer.h"
#include "surface/iso_surface.h"

namespace Demo {
namespace {

// A null flag means the build cannot be cancelled. Relaxed order is enough because no other data
// is read on the strength of the flag.
bool stopped(const std::atomic<bool>* cancel) {
    return cancel && cancel->load(std::memory_order_relaxed);
}

// Old indices 7, 2, 7 become 0, 1, 0: a vertex gets the next free number when first met and that
// number again afterwards. Vertices that no triangle uses are dropped.
void renumberInFirstUse(const IsoSurface& surface, JuliaSurfaceMesh& mesh) {
    constexpr uint32_t unused = UINT32_MAX;
    std::vector<uint32_t> renumbered(surface.vertexCount(), unused);
    mesh.indices.resize(surface.triangles.size());
    mesh.normals.reserve(surface.normals.size());
    mesh.positions.reserve(surface.positions.size());
    for (size_t n = 0; n < surface.triangles.size(); ++n) {
        const uint32_t old = surface.triangles[n];
        if (renumbered[old] == unused) {
            renumbered[old] = static_cast<uint32_t>(mesh.positions.size() / 3);
            const float* normal = &surface.normals[3 * size_t(old)];
            const float* position = &surface.positions[3 * size_t(old)];
            mesh.normals.insert(mesh.normals.end(), normal, normal + 3);
            mesh.positions.insert(mesh.positions.end(), position, position + 3);
        }
        mesh.indices[n] = renumbered[old];
    }
}

}  // namespace

JuliaSurfaceMesh buildJuliaSurfaceMesh(const float constant[4], const JuliaSurfaceSettings& settings,
                                       const std::atomic<bool>* cancel) {
    JuliaSurfaceMesh mesh;
    mesh.built = prepareJuliaSurface(constant, settings);
    IsoGrid& grid = *mesh.built.surface;
    if (!stopped(cancel)) {
        IsoSurface surface = extractIsoSurface(grid.values.data(), grid.size);
        if (!stopped(cancel)) {
            computeIsoSurfaceNormals(surface, grid.values.data(), grid.size);
            renumberInFirstUse(surface, mesh);
        }
    }
    // Must follow extraction and normals, which read grid.values; it runs on the cancelled path
    // too.
    grid.releaseGrid();
    // Asked again so that a cancel during the last stage also empties the mesh.
    if (stopped(cancel)) {
        mesh.cancelled = true;
        mesh.normals.clear();
        mesh.positions.clear();
        mesh.indices.clear();
    }
    return mesh;
}

void putJuliaSurfaceInBuffer(const JuliaSurfaceMesh& mesh, TriangleBuffer& buffer) {
    buffer.build(mesh.normals, mesh.positions, mesh.indices);
}

}  // namespace Demo
