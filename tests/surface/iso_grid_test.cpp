/*
 * Checks how a cubic grid of samples becomes triangles, from the numbering of points and cells up
 * to drawing the whole surface. Grids filled from a function of (i, j, k) let the expected normals
 * and vertices be worked out by hand. Cells send their vertices to a recording sink, whose
 * contents are compared with the triangle count returned. The surface level is 1, so fields of 0
 * and 2 cut an edge half way along.
 */
#include "surface/iso_grid.h"
#include "surface/julia_field.h"
#include "surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

using Demo::GridPoint;
using Demo::IsoGrid;
using Demo::SurfaceVertex;

namespace {

using surfacetest::gridWith;
using surfacetest::RecordingSink;

// Copies into a std::array, whose == compares element by element, so one EXPECT_EQ checks a whole
// position.
std::array<float, 3> positionOf(const SurfaceVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

}  // namespace

TEST(IsoGrid, PointsSpanTheBoxWithZMirroredAndCellsNameTheirCorners) {
    const IsoGrid grid(4);
    ASSERT_EQ(grid.values.size(), 64u);
    // Points are 2 / size apart: with 4 of them x and y take -1, -0.5, 0 and 0.5 and do not reach
    // 1, while z runs down from 1 to -0.5.
    const struct {
        int i, j, k;
        std::array<float, 3> position;
    } points[] = {{0, 0, 0, {-1, -1, 1}}, {3, 3, 3, {0.5f, 0.5f, -0.5f}}, {1, 2, 3, {-0.5f, 0, -0.5f}}};
    for (const auto& p : points) {
        const GridPoint g = grid.point(p.i, p.j, p.k);
        EXPECT_EQ((std::array<float, 3>{g.position[0], g.position[1], g.position[2]}), p.position);
        EXPECT_EQ(grid.pointIndex(p.i, p.j, p.k), static_cast<size_t>(p.i + 4 * p.j + 16 * p.k));
        EXPECT_EQ(g.normal[0], 0.0f);
    }
    // Corners c0 to c7 of cell (i, j, k) as (di, dj, dk).
    const int corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                               {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    // Cells number one fewer than points on each axis, so the strides are 1, 3 and 9 here against
    // 1, 4 and 16 for points; this cell is 1 + 0 + 18 = 19.
    EXPECT_EQ(grid.cellIndex(1, 0, 2), static_cast<size_t>(1 + 3 * 0 + 9 * 2));
    EXPECT_EQ(grid.cellIndex(2, 2, 2), 26u) << "27 cells";
    const Demo::GridCell cell = grid.cell(1, 0, 2);
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(cell.corners[c], grid.pointIndex(1 + corners[c][0], 0 + corners[c][1], 2 + corners[c][2]))
            << "corner " << c;
}

TEST(IsoGrid, LoadValuesTakesTheSampleWithTheSameIndices) {
    // Each index gets its own decimal digit, so swapped axes show at once: reading (0, 1, 2) in
    // reverse order would give 210 instead of 12.
    const IsoGrid grid = gridWith(3, [](int i, int j, int k) { return float(100 * i + 10 * j + k); });
    EXPECT_EQ(grid.point(2, 1, 0).value, 210.0f);
    EXPECT_EQ(grid.point(0, 1, 2).value, 12.0f);
}

TEST(IsoGrid, NormalsPointDownTheGradientAndStayZeroOnTheOuterLayer) {
    // The squared k term makes the gradient change from point to point: the difference along k is
    // -12 at k = 1 and -24 at k = 2, so each normal needs its own length.
    const IsoGrid grid = gridWith(4, [](int i, int j, int k) { return float(i + 2 * j + 3 * k * k); });
    // At (1, 1, 1): differences (v(0,1,1) - v(2,1,1), ...) = (-2, -4, 3*0 - 3*4 = -12).
    const float length = std::sqrt(4.0f + 16.0f + 144.0f);
    const GridPoint p = grid.point(1, 1, 1);
    EXPECT_FLOAT_EQ(p.normal[0], -2.0f / length);
    EXPECT_FLOAT_EQ(p.normal[1], -4.0f / length);
    EXPECT_FLOAT_EQ(p.normal[2], -12.0f / length);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) {
                // A central difference needs a neighbour on both sides, which points of the outer
                // layer lack.
                const bool outer = i == 0 || j == 0 || k == 0 || i == 3 || j == 3 || k == 3;
                const GridPoint q = grid.point(i, j, k);
                const float len = std::sqrt(q.normal[0] * q.normal[0] + q.normal[1] * q.normal[1] +
                                            q.normal[2] * q.normal[2]);
                EXPECT_FLOAT_EQ(len, outer ? 0.0f : 1.0f) << i << "," << j << "," << k;
            }
}

TEST(IsoGrid, AFlatNeighbourhoodGivesAZeroNormalNotNaN) {
    // With equal neighbours all three differences are 0, and dividing by their length would be 0 /
    // 0.
    const IsoGrid grid = gridWith(3, [](int, int, int) { return 2.5f; });
    for (float c : grid.point(1, 1, 1).normal) EXPECT_EQ(c, 0.0f);
}

TEST(IsoGrid, InterpolateEdgeMovesPositionAndNormalByTheSameFraction) {
    const GridPoint p1{{0, 0, 0}, {1, 0, 0}, 0.0f};
    const GridPoint p2{{2, -4, 8}, {0, 1, 0}, 4.0f};
    const SurfaceVertex v = IsoGrid::interpolateEdge(p1, p2);  // mu = (1 - 0) / (4 - 0)
    EXPECT_EQ(positionOf(v), (std::array<float, 3>{0.5f, -1.0f, 2.0f}));
    EXPECT_EQ((std::array<float, 3>{v.normal[0], v.normal[1], v.normal[2]}),
              (std::array<float, 3>{0.75f, 0.25f, 0.0f}))
        << "not renormalised";
}

TEST(IsoGrid, UniformCellsEmitNothing) {
    // 0 and 0.999 put all eight corners below the level, 1 and 2.5 put none there, since a value
    // equal to the level does not count as below.
    for (float value : {0.0f, 0.999f, 1.0f, 2.5f}) {
        const IsoGrid grid = gridWith(2, [value](int, int, int) { return value; });
        RecordingSink sink;
        EXPECT_EQ(grid.polygoniseCell(grid.cell(0, 0, 0), sink), 0) << value;
        EXPECT_TRUE(sink.vertices.empty());
    }
}

TEST(IsoGrid, OneCornerBelowTheLevelGivesOneTriangleOnItsEdges) {
    // Grid of 2: points at -1 and 0 on each axis (z: 1 and 0). Values 0 below, 2 above, so
    // every vertex sits half way along its edge.
    const struct {
        int i, j, k;
        std::array<std::array<float, 3>, 3> expected;
    } cases[] = {
        // c0: edges e0, e8, e3.
        {0, 0, 0, {{{-0.5f, -1, 1}, {-1, -0.5f, 1}, {-1, -1, 0.5f}}}},
        // c3: edges e3, e11, e2.
        {0, 0, 1, {{{-1, -1, 0.5f}, {-1, -0.5f, 0}, {-0.5f, -1, 0}}}},
    };
    for (const auto& c : cases) {
        const IsoGrid grid =
            gridWith(2, [&](int i, int j, int k) { return (i == c.i && j == c.j && k == c.k) ? 0.0f : 2.0f; });
        RecordingSink sink;
        ASSERT_EQ(grid.polygoniseCell(grid.cell(0, 0, 0), sink), 1);
        ASSERT_EQ(sink.vertices.size(), 3u);
        // The order is compared too, because it sets the winding and so the side the triangle
        // faces.
        for (int v = 0; v < 3; ++v) EXPECT_EQ(positionOf(sink.vertices[v]), c.expected[v]) << "vertex " << v;
    }
}

TEST(IsoGrid, DrawSurfaceSkipsCellsWithAnIndexZeroInOneBatch) {
    // A single low point cuts just the cells that touch it, one triangle each. Point (3, 0, 3)
    // touches cell (2, 0, 2) alone, whose j is 0, so nothing is drawn.
    const struct {
        int i, j, k;
        int drawn;
    } cases[] = {
        {0, 0, 0, 0},  // only cell (0, 0, 0) is cut
        {1, 1, 1, 1},  // eight cells are cut; only (1, 1, 1) has no index 0
        {3, 3, 3, 1},  // cell (2, 2, 2), index N - 2, is drawn
        {3, 0, 3, 0},
    };
    for (const auto& c : cases) {
        const IsoGrid grid =
            gridWith(4, [&](int i, int j, int k) { return (i == c.i && j == c.j && k == c.k) ? 0.0f : 2.0f; });
        RecordingSink sink;
        EXPECT_EQ(grid.drawSurface(sink), c.drawn) << c.i << "," << c.j << "," << c.k;
        EXPECT_EQ(sink.vertices.size(), static_cast<size_t>(3 * c.drawn));
        // The batch is opened and closed once even when no triangle is drawn.
        EXPECT_EQ(sink.begins, 1);
        EXPECT_EQ(sink.ends, 1);
    }
}
