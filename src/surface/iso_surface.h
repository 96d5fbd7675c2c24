// The surface of a grid of values at isoLevel as indexed vertices, extracted the flying-edges
// way: every cut grid edge is found by comparing neighbouring rows, its vertex is interpolated
// once, and the cells that share the edge refer to it. The triangles are exactly those of
// IsoGrid::polygoniseCell for the cells IsoGrid::drawSurface draws, in its order, with the same
// vertices bit for bit. No GL; the work is split over threads of its own (parallel_for.h).
#pragma once

#include "surface/iso_grid.h"
#include "surface/large_array.h"

#include <cstddef>
#include <cstdint>

namespace Demo {

// A cut edge along i or k carries two vertices: the cells on its two sides walk it in opposite
// directions (marching_cubes_tables.h), and interpolating from either end rounds differently.
// An edge along j is walked one way by all four of its cells and carries one.
struct IsoSurface {
    // x, y, z of each vertex.
    LargeArray<float> positions;
    // x, y, z of each vertex; empty until computeIsoSurfaceNormals.
    LargeArray<float> normals;
    // The grid points (index i + n*j + n*n*k) each vertex is interpolated from and to.
    LargeArray<uint32_t> edgeEnds;
    // Three vertex numbers per triangle, in drawing order.
    LargeArray<uint32_t> triangles;

    std::size_t vertexCount() const { return positions.size() / 3; }
    int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
};

// The positions and triangles of the surface of n^3 values (index i + n*j + n*n*k) over the
// cells whose indices all lie in 1 .. n - 2. threads 0: one per hardware thread; the result does
// not depend on it.
IsoSurface extractIsoSurface(const float* values, int n, int threads = 0);

// Each vertex's normal, interpolated like its position between the grid normals (gridNormal) at
// its two edge ends.
void computeIsoSurfaceNormals(IsoSurface& surface, const float* values, int n, int threads = 0);

// One batch of the triangles, vertex by vertex (zero normals when none were computed); returns
// the triangle count.
int drawIsoSurface(const IsoSurface& surface, SurfaceSink& sink);

}  // namespace Demo
