/*
 * Extracts a triangle surface from sampled values by marching cubes. The constructor lays out
 * points and cells, loadValues fills in the samples and computeNormals derives normals from them,
 * in that order, before drawSurface sends each inner cell through polygoniseCell to the sink.
 * Cells refer to points by index, so neighbouring cells share values and normals. releaseGrid ends
 * the extraction phase.
 */
#include "scenes/iso_grid.h"

#include "gfx/gl_names.h"
#include "scenes/julia_field.h"
#include "scenes/marching_cubes_tables.h"

#include <cassert>
#include <cmath>
#include <utility>

namespace Demo {

IsoGrid::IsoGrid(int n) : size(n > 0 ? n : 0) {
    // 32-bit point references: the grid's point count must fit.
    assert(static_cast<double>(size) * size * size < 4294967296.0 && "grid too large");
    // Widened before multiplying, so that N * N * N is not computed in int.
    const size_t N = static_cast<size_t>(size);
    points.assign(N * N * N, GridPoint{{0, 0, 0}, {0, 0, 0}, 0});
    const float side = static_cast<float>(size);
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j)
            for (int k = 0; k < size; ++k) {
                GridPoint& p = points[pointIndex(i, j, k)];
                // With N = 4 the x positions are -1, -0.5, 0 and 0.5: the far side at 1 is not
                // reached. z runs 1, 0.5, 0, -0.5.
                p.position[0] = 2.0f * static_cast<float>(i) / side - 1.0f;
                p.position[1] = 2.0f * static_cast<float>(j) / side - 1.0f;
                p.position[2] = 1.0f - 2.0f * static_cast<float>(k) / side;
            }
    // A cell needs two points along each axis, so a smaller grid has none.
    if (size < 2) return;
    const int m = size - 1;
    cells.resize(static_cast<size_t>(m) * m * m);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            for (int k = 0; k < m; ++k) {
                GridCell& c = cells[cellIndex(i, j, k)];
                for (int corner = 0; corner < 8; ++corner) {
                    const int* d = cellCornerOffsets[corner];
                    c.corners[corner] =
                        static_cast<uint32_t>(pointIndex(i + d[0], j + d[1], k + d[2]));
                }
            }
}

void IsoGrid::loadValues(const JuliaField& field) {
    assert(field.size == size && "field and grid differ in size");
    // Where assert is compiled out, a mismatched field leaves the values as they were instead of
    // being read out of bounds.
    if (field.size != size || field.values.size() != points.size()) return;
    // Both use the index i + N*j + N*N*k.
    for (size_t n = 0; n < points.size(); ++n) points[n].value = field.values[n];
}

void IsoGrid::computeNormals() {
    // The outer layer is skipped because a central difference needs a neighbour on both sides.
    for (int i = 1; i < size - 1; ++i)
        for (int j = 1; j < size - 1; ++j)
            for (int k = 1; k < size - 1; ++k) {
                float n[3] = {point(i - 1, j, k).value - point(i + 1, j, k).value,
                              point(i, j - 1, k).value - point(i, j + 1, k).value,
                              point(i, j, k - 1).value - point(i, j, k + 1).value};
                const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                GridPoint& p = points[pointIndex(i, j, k)];
                // A flat neighbourhood has no direction; zero keeps NaN out of the surface.
                if (length > 0.0f)
                    for (int a = 0; a < 3; ++a) p.normal[a] = n[a] / length;
                else
                    for (int a = 0; a < 3; ++a) p.normal[a] = 0.0f;
            }
}

SurfaceVertex IsoGrid::interpolateEdge(const GridPoint& p1, const GridPoint& p2) {
    // The two values must differ or this divides by zero; ends on opposite sides of the level
    // guarantee that. Values 0.5 and 2.5 give mu = 0.25, a quarter of the way from p1 to p2.
    const float mu = (isoLevel - p1.value) / (p2.value - p1.value);
    SurfaceVertex v;
    for (int a = 0; a < 3; ++a) {
        v.position[a] = p1.position[a] + mu * (p2.position[a] - p1.position[a]);
        // The blended normal is not rescaled, so it can be shorter than unit length where the two
        // ends disagree.
        v.normal[a] = p1.normal[a] + mu * (p2.normal[a] - p1.normal[a]);
    }
    return v;
}

int IsoGrid::polygoniseCell(const GridCell& cell, SurfaceSink& sink) const {
    int caseIndex = 0;
    // Corner b sets bit b when it lies below the level: corners 0 and 3 alone give case 1 + 8 = 9.
    // A value exactly at the level counts as not below.
    for (int b = 0; b < 8; ++b)
        if (points[cell.corners[b]].value < isoLevel) caseIndex |= 1 << b;
    const unsigned edges = marchingCubesEdgeTable[caseIndex];
    if (edges == 0) return 0;

    // Filled just for the edges flagged in the mask; the rest stay uninitialised, so the triangle
    // row may name flagged edges only. The two tables must therefore agree with each other and
    // with the corner numbering.
    SurfaceVertex vertices[12];
    for (int e = 0; e < 12; ++e)
        if (edges & (1u << e))
            vertices[e] = interpolateEdge(points[cell.corners[cellEdgeEnds[e][0]]],
                                          points[cell.corners[cellEdgeEnds[e][1]]]);

    const auto& row = marchingCubesTriangleTable[caseIndex];
    int triangles = 0;
    // A row lists edge numbers in threes and ends at -1.
    for (int n = 0; row[n] != -1; n += 3) {
        sink.vertex(vertices[row[n]]);
        sink.vertex(vertices[row[n + 1]]);
        sink.vertex(vertices[row[n + 2]]);
        ++triangles;
    }
    return triangles;
}

int IsoGrid::drawSurface(SurfaceSink& sink) const {
    int triangles = 0;
    sink.beginTriangles();
    // Must run before releaseGrid: size survives the release, so these loops would index emptied
    // vectors. A size below 3 sends an empty batch.
    for (int i = 1; i < size - 1; ++i)
        for (int j = 1; j < size - 1; ++j)
            for (int k = 1; k < size - 1; ++k) triangles += polygoniseCell(cell(i, j, k), sink);
    sink.endTriangles();
    return triangles;
}

IsoGrid::~IsoGrid() { deleteGLName(GLNameKind::DisplayList, displayList, displayListContext); }

// The source's list name is reset to 0, so its destructor no longer holds the list that now
// belongs to this grid.
IsoGrid::IsoGrid(IsoGrid&& other) noexcept
    : size(other.size),
      points(std::move(other.points)),
      cells(std::move(other.cells)),
      displayList(std::exchange(other.displayList, 0u)),
      displayListContext(std::exchange(other.displayListContext, nullptr)) {}

void IsoGrid::releaseGrid() {
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<GridPoint>().swap(points);
    std::vector<GridCell>().swap(cells);
}

}  // namespace Demo
