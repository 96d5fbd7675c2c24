#include "surface/iso_grid.h"

#include "surface/iso_surface.h"
#include "surface/julia_field.h"
#include "surface/marching_cubes_tables.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace Demo {

void gridPosition(int n, int i, int j, int k, float position[3]) {
    const float side = static_cast<float>(n);
    position[0] = 2.0f * static_cast<float>(i) / side - 1.0f;
    position[1] = 2.0f * static_cast<float>(j) / side - 1.0f;
    position[2] = 1.0f - 2.0f * static_cast<float>(k) / side;
}

void gridNormal(const float* values, int n, int i, int j, int k, float normal[3]) {
    if (i <= 0 || j <= 0 || k <= 0 || i >= n - 1 || j >= n - 1 || k >= n - 1) {
        for (int a = 0; a < 3; ++a) normal[a] = 0.0f;
        return;
    }
    const size_t N = static_cast<size_t>(n);
    const size_t at = static_cast<size_t>(i) + N * static_cast<size_t>(j) + N * N * static_cast<size_t>(k);
    const float d[3] = {values[at - 1] - values[at + 1], values[at - N] - values[at + N],
                        values[at - N * N] - values[at + N * N]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A flat neighbourhood has no direction; zero keeps NaN out of the surface.
    for (int a = 0; a < 3; ++a) normal[a] = length > 0.0f ? d[a] / length : 0.0f;
}

IsoGrid::IsoGrid(int n) : size(n > 0 ? n : 0) {
    // 32-bit point references: the grid's point count must fit.
    assert(static_cast<double>(size) * size * size < 4294967296.0 && "grid too large");
    const size_t N = static_cast<size_t>(size);
    values.assign(N * N * N, 0.0f);
}

void IsoGrid::loadValues(const JuliaField& field) {
    assert(field.size == size && "field and grid differ in size");
    if (field.size != size || field.values.size() != values.size()) return;
    // Both use the index i + N*j + N*N*k.
    values = field.values;
}

GridPoint IsoGrid::point(int i, int j, int k) const {
    GridPoint p;
    gridPosition(size, i, j, k, p.position);
    gridNormal(values.data(), size, i, j, k, p.normal);
    p.value = values[pointIndex(i, j, k)];
    return p;
}

GridPoint IsoGrid::pointAt(uint32_t index) const {
    const uint32_t n = static_cast<uint32_t>(size);
    return point(static_cast<int>(index % n), static_cast<int>(index / n % n), static_cast<int>(index / n / n));
}

GridCell IsoGrid::cell(int i, int j, int k) const {
    GridCell c;
    for (int corner = 0; corner < 8; ++corner) {
        const int* d = cellCornerOffsets[corner];
        c.corners[corner] = static_cast<uint32_t>(pointIndex(i + d[0], j + d[1], k + d[2]));
    }
    return c;
}

SurfaceVertex IsoGrid::interpolateEdge(const GridPoint& p1, const GridPoint& p2) {
    const float mu = (isoLevel - p1.value) / (p2.value - p1.value);
    SurfaceVertex v;
    for (int a = 0; a < 3; ++a) {
        v.position[a] = p1.position[a] + mu * (p2.position[a] - p1.position[a]);
        v.normal[a] = p1.normal[a] + mu * (p2.normal[a] - p1.normal[a]);
    }
    return v;
}

int IsoGrid::polygoniseCell(const GridCell& cell, SurfaceSink& sink) const {
    int caseIndex = 0;
    for (int b = 0; b < 8; ++b)
        if (values[cell.corners[b]] < isoLevel) caseIndex |= 1 << b;
    const unsigned edges = marchingCubesEdgeTable[caseIndex];
    if (edges == 0) return 0;

    SurfaceVertex vertices[12];
    for (int e = 0; e < 12; ++e)
        if (edges & (1u << e))
            vertices[e] = interpolateEdge(pointAt(cell.corners[cellEdgeEnds[e][0]]),
                                          pointAt(cell.corners[cellEdgeEnds[e][1]]));

    const auto& row = marchingCubesTriangleTable[caseIndex];
    int triangles = 0;
    for (int n = 0; row[n] != -1; n += 3) {
        sink.vertex(vertices[row[n]]);
        sink.vertex(vertices[row[n + 1]]);
        sink.vertex(vertices[row[n + 2]]);
        ++triangles;
    }
    return triangles;
}

int IsoGrid::drawSurface(SurfaceSink& sink) const {
    IsoSurface surface = extractIsoSurface(values.data(), size);
    computeIsoSurfaceNormals(surface, values.data(), size);
    return drawIsoSurface(surface, sink);
}

IsoGrid::~IsoGrid() = default;

IsoGrid::IsoGrid(IsoGrid&& other) noexcept : size(other.size), values(std::move(other.values)) {}

void IsoGrid::releaseGrid() { LargeArray<float>().swap(values); }

}  // namespace Demo
