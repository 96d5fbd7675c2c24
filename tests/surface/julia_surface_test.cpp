/*
 * Checks the path from a Julia constant and settings to drawn triangles. The same small surface is
 * prepared twice and drawn into a counting sink, and the count must agree between the runs and
 * with one read from the marching cubes table.
 */
#include "surface/julia_surface.h"
#include "surface/marching_cubes_tables.h"

#include "surface/surface_fixtures.h"

#include <gtest/gtest.h>


using Demo::IsoGrid;
using Demo::JuliaSurfaceSettings;
using surfacetest::creditsConstant;

namespace {

// The credits scene's constant on a grid small enough for a test.
const JuliaSurfaceSettings smallGrid{7, 40, 0.0f, 1};

class CountingSink : public Demo::SurfaceSink {
public:
    void vertex(const Demo::SurfaceVertex&) override { ++vertices; }
    long vertices = 0;
};

// The triangle count read straight off the case table, cell by cell.
int tableCount(const IsoGrid& grid) {
    // The loops leave out cells with an index 0, as drawSurface does; otherwise the counts could
    // differ.
    int count = 0;
    for (int i = 1; i < grid.size - 1; ++i)
        for (int j = 1; j < grid.size - 1; ++j)
            for (int k = 1; k < grid.size - 1; ++k) {
                // Bit b is set when corner b is below the level; a value of exactly 1 leaves it
                // clear.
                int caseIndex = 0;
                for (int b = 0; b < 8; ++b)
                    if (grid.values[grid.cell(i, j, k).corners[b]] < 1.0f) caseIndex |= 1 << b;
                for (int n = 0; Demo::marchingCubesTriangleTable[caseIndex][n] != -1; n += 3) ++count;
            }
    return count;
}

}  // namespace

TEST(JuliaSurface, TheScenesSurfaceIsSevenIterationsOn170PointsWithOnePass) {
    const JuliaSurfaceSettings scenes;
    EXPECT_EQ(scenes.maxIterations, 7);
    EXPECT_EQ(scenes.size, 170);
    EXPECT_EQ(scenes.slice, 0.0f);
    EXPECT_EQ(scenes.passes, 1);
}

TEST(JuliaSurface, TriangleCountIsStableAndMatchesTheCaseTable) {
    const Demo::JuliaSurface first = Demo::prepareJuliaSurface(creditsConstant, smallGrid);
    const Demo::JuliaSurface second = Demo::prepareJuliaSurface(creditsConstant, smallGrid);
    ASSERT_EQ(first.julia->values, second.julia->values);
    CountingSink a, b;
    const int count = first.surface->drawSurface(a);
    // Guards against an empty surface, for which the comparisons below would hold trivially.
    EXPECT_GT(count, 100);
    EXPECT_EQ(second.surface->drawSurface(b), count);
    EXPECT_EQ(a.vertices, 3L * count);
    EXPECT_EQ(tableCount(*first.surface), count);
}
