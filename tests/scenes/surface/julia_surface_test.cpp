/*
 * Checks the Julia surface from sampled field to drawn triangles. Preparing fills a field grid and
 * a surface grid, and the surface grid then sends its triangles to a sink, which lets them be
 * counted and compared with the marching cubes table. Compiling records the triangles in a display
 * list instead and empties the surface grid's values, so counts from the table need a prepared
 * surface, not a compiled one. The last test follows ownership of that list through a move and two
 * deletions.
 */
#include "scenes/julia_display_list.h"
#include "scenes/julia_surface.h"
#include "scenes/marching_cubes_tables.h"

#include "platform/gl_api.h"
#include "support/headless_gl.h"
#include "scenes/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using Demo::IsoGrid;
using Demo::JuliaSurfaceSettings;
using surfacetest::creditsConstant;
// Display lists need a current GL context, so the tests that compile a surface use this fixture;
// the plain tests stay with prepared surfaces.
class JuliaSurfaceDrawing : public testsupport::HeadlessGLTest {};

namespace {

// The credits scene's constant on a grid small enough for a test.
const JuliaSurfaceSettings smallGrid{7, 40, 0.0f, 1};

// Receives the surface's vertices and only counts them, three for a triangle, so no GL call is
// needed.
class CountingSink : public Demo::SurfaceSink {
public:
    void vertex(const Demo::SurfaceVertex&) override { ++vertices; }
    long vertices = 0;
};

// The triangle count read straight off the case table, cell by cell.
int tableCount(const IsoGrid& grid) {
    int count = 0;
    // The outermost layers are left out: size 40 gives indices 1 to 38 on each axis. The range
    // must match the one the surface walks, or the counts differ.
    for (int i = 1; i < grid.size - 1; ++i)
        for (int j = 1; j < grid.size - 1; ++j)
            for (int k = 1; k < grid.size - 1; ++k) {
                int caseIndex = 0;
                // Corner b sets bit b when its value is below 1, so corners 0 and 3 alone give
                // case 1 + 8 = 9.
                for (int b = 0; b < 8; ++b)
                    if (grid.values[grid.cell(i, j, k).corners[b]] < 1.0f) caseIndex |= 1 << b;
                // A table row lists edges in threes up to -1: six entries make two triangles, and
                // a row that starts with -1 makes none.
                for (int n = 0; Demo::marchingCubesTriangleTable[caseIndex][n] != -1; n += 3) ++count;
            }
    return count;
}

}  // namespace

TEST(JuliaSurface, TheScenesSurfaceIsSevenIterationsOn170PointsWithOnePass) {
    // Pins the defaults. They give 170 cubed, or 4,913,000 points, against 64,000 for the small
    // grid.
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
    // Guards against an empty surface, for which the equalities below would hold trivially.
    EXPECT_GT(count, 100);
    EXPECT_EQ(second.surface->drawSurface(b), count);
    EXPECT_EQ(a.vertices, 3L * count);
    EXPECT_EQ(tableCount(*first.surface), count);
}

TEST_F(JuliaSurfaceDrawing, CompileJuliaSurfaceRecordsADisplayListThatDraws) {
    int triangles = 0;
    const Demo::JuliaSurface built = Demo::compileJuliaSurface(creditsConstant, smallGrid, &triangles);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_GT(triangles, 100);
    ASSERT_NE(built.surface->displayList, 0u);
    EXPECT_TRUE(glIsList(built.surface->displayList));
    EXPECT_TRUE(built.surface->values.empty()) << "grid released";
    EXPECT_EQ(built.surface->size, smallGrid.size);
    EXPECT_EQ(built.julia->values.size(), 40u * 40u * 40u) << "the field stays";

    // The grid spans [-1, 1) in x and y: with identity matrices the list draws in the window.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // With culling off, the lit area does not depend on which way the triangles are wound.
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    std::vector<unsigned char> before(800 * 600 * 4), after(800 * 600 * 4);
    glReadBuffer(GL_BACK);
    // Read after the clear and before the list runs, so that lit pixels can be credited to the
    // list alone.
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, before.data());
    glCallList(built.surface->displayList);
    glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, after.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    long lit = 0, litBefore = 0;
    for (size_t p = 0; p < after.size(); p += 4) {
        // Unlit, untextured white gives a red byte of 255, so red alone tells surface from black
        // background.
        lit += after[p] == 255;
        litBefore += before[p] == 255;
    }
    EXPECT_EQ(litBefore, 0);
    EXPECT_GT(lit, 800 * 600 / 100) << "the surface covers part of the window";
    EXPECT_LT(lit, 800 * 600) << "and not all of it";
}

// The grid owns its display list: a move hands it over, and deleting the grid deletes it.
TEST_F(JuliaSurfaceDrawing, TheGridDeletesItsDisplayList) {
    Demo::JuliaSurface built = Demo::compileJuliaSurface(creditsConstant, smallGrid);
    const GLuint list = built.surface->displayList;
    ASSERT_TRUE(glIsList(list));
    auto moved = std::make_unique<IsoGrid>(std::move(*built.surface));
    // The source must give up the name, or both grids would delete the same list.
    EXPECT_EQ(built.surface->displayList, 0u);
    built.surface.reset();
    EXPECT_TRUE(glIsList(list)) << "the moved-from grid deleted nothing";
    EXPECT_EQ(moved->displayList, list);
    moved.reset();
    EXPECT_FALSE(glIsList(list));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
