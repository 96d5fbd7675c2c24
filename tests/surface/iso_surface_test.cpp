#include "surface/iso_surface.h"
#include "surface/julia_field.h"
#include "surface/julia_surface.h"
#include "surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Demo::IsoGrid;
using Demo::IsoSurface;
using Demo::SurfaceVertex;

namespace {

using surfacetest::bandsConstant;
using surfacetest::creditsConstant;
using surfacetest::gridWith;
using surfacetest::RecordingSink;

IsoGrid juliaGrid(const float constant[4], int n) {
    const Demo::JuliaSurfaceSettings settings{7, n, 0.0f, 1};
    return std::move(*Demo::prepareJuliaSurface(constant, settings).surface);
}

// The surface cell by cell, as polygoniseCell gives it: the order drawSurface promises.
std::vector<SurfaceVertex> cellByCell(const IsoGrid& grid) {
    RecordingSink sink;
    for (int i = 1; i < grid.size - 1; ++i)
        for (int j = 1; j < grid.size - 1; ++j)
            for (int k = 1; k < grid.size - 1; ++k) grid.polygoniseCell(grid.cell(i, j, k), sink);
    return sink.vertices;
}

// Bit for bit: positions and normals, in order.
::testing::AssertionResult sameVertices(const std::vector<SurfaceVertex>& a, const std::vector<SurfaceVertex>& b) {
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " vertices against " << b.size();
    for (size_t v = 0; v < a.size(); ++v)
        if (std::memcmp(&a[v], &b[v], sizeof(SurfaceVertex)) != 0)
            return ::testing::AssertionFailure() << "vertex " << v << " (triangle " << v / 3 << ") differs";
    return ::testing::AssertionSuccess();
}

// A field that meets the level exactly at some points (vertices on grid points, shared by
// several edges) and holds values far on either side elsewhere.
float awkward(int i, int j, int k) {
    const uint32_t h = static_cast<uint32_t>(i * 73856093) ^ static_cast<uint32_t>(j * 19349663) ^
                       static_cast<uint32_t>(k * 83492791);
    const float choices[] = {1.0f, 0.0f, 2.5f, 0.999999f, 1.000001f, 1.0f, -3.0f, 1e6f};
    return choices[h % 8];
}


}  // namespace

// The extraction computes each cut edge once, on several threads, yet draws exactly what the
// cells give one by one, in their order, whatever the thread count.
TEST(IsoSurface, DrawsTheCellsTrianglesBitForBitInCellOrder) {
    const struct {
        const char* name;
        std::function<IsoGrid()> grid;
    } cases[] = {
        {"credits 40", [] { return juliaGrid(creditsConstant, 40); }},
        {"bands 41", [] { return juliaGrid(bandsConstant, 41); }},
        {"credits 23", [] { return juliaGrid(creditsConstant, 23); }},
        {"awkward 19", [] { return gridWith(19, awkward); }},
        {"awkward 3", [] { return gridWith(3, awkward); }},
        {"a diagonal below",
         [] { return gridWith(4, [](int i, int j, int k) { return i + j + k == 3 ? 0.0f : 2.0f; }); }},
    };
    for (const auto& c : cases) {
        const IsoGrid grid = c.grid();
        const std::vector<SurfaceVertex> expected = cellByCell(grid);
        ASSERT_FALSE(expected.empty()) << c.name;
        RecordingSink drawn;
        EXPECT_EQ(grid.drawSurface(drawn), static_cast<int>(expected.size() / 3)) << c.name;
        EXPECT_TRUE(sameVertices(drawn.vertices, expected)) << c.name;
        EXPECT_EQ(drawn.begins, 1);
        EXPECT_EQ(drawn.ends, 1);
        for (int threads : {1, 2, 3, 8}) {
            IsoSurface surface = Demo::extractIsoSurface(grid.values.data(), grid.size, threads);
            Demo::computeIsoSurfaceNormals(surface, grid.values.data(), grid.size, threads);
            RecordingSink sink;
            EXPECT_EQ(Demo::drawIsoSurface(surface, sink), static_cast<int>(expected.size() / 3));
            EXPECT_TRUE(sameVertices(sink.vertices, expected)) << c.name << ", " << threads << " threads";
        }
    }
}

// Each vertex lies on a grid edge (its ends one step apart on one axis, on either side of the
// level), and every triangle names vertices that exist.
TEST(IsoSurface, VerticesLieOnCutGridEdgesAndTrianglesNameThem) {
    const IsoGrid grid = juliaGrid(creditsConstant, 40);
    const IsoSurface surface = Demo::extractIsoSurface(grid.values.data(), grid.size);
    const size_t n = 40;
    ASSERT_GT(surface.vertexCount(), 0u);
    ASSERT_EQ(surface.edgeEnds.size(), 2 * surface.vertexCount());
    EXPECT_TRUE(surface.normals.empty()) << "normals are a stage of their own";
    for (size_t v = 0; v < surface.vertexCount(); ++v) {
        const uint32_t from = surface.edgeEnds[2 * v], to = surface.edgeEnds[2 * v + 1];
        const uint32_t step = from > to ? from - to : to - from;
        EXPECT_TRUE(step == 1 || step == n || step == n * n) << "vertex " << v;
        EXPECT_NE(grid.values[from] < Demo::isoLevel, grid.values[to] < Demo::isoLevel) << "vertex " << v;
    }
    ASSERT_EQ(surface.triangles.size() % 3, 0u);
    for (uint32_t number : surface.triangles) ASSERT_LT(number, surface.vertexCount());
}

// Without computeIsoSurfaceNormals the same triangles are drawn with zero normals.
TEST(IsoSurface, DrawingWithoutNormalsGivesZeroNormals) {
    const IsoGrid grid = juliaGrid(creditsConstant, 24);
    const IsoSurface surface = Demo::extractIsoSurface(grid.values.data(), grid.size);
    RecordingSink sink;
    ASSERT_GT(Demo::drawIsoSurface(surface, sink), 0);
    const std::vector<SurfaceVertex> expected = cellByCell(grid);
    ASSERT_EQ(sink.vertices.size(), expected.size());
    for (size_t v = 0; v < expected.size(); ++v) {
        EXPECT_EQ(std::memcmp(sink.vertices[v].position, expected[v].position, sizeof expected[v].position), 0);
        for (float c : sink.vertices[v].normal) EXPECT_EQ(c, 0.0f);
    }
}

// Grids too small to have a drawn cell give an empty surface, drawn as one empty batch.
TEST(IsoSurface, GridsWithoutInnerCellsAreEmpty) {
    for (int n : {0, 1, 2}) {
        const IsoGrid grid = gridWith(n, [](int, int, int) { return 0.0f; });
        IsoSurface surface = Demo::extractIsoSurface(grid.values.data(), n);
        Demo::computeIsoSurfaceNormals(surface, grid.values.data(), n);
        EXPECT_EQ(surface.vertexCount(), 0u) << n;
        RecordingSink sink;
        EXPECT_EQ(Demo::drawIsoSurface(surface, sink), 0) << n;
        EXPECT_EQ(sink.begins, 1);
        EXPECT_TRUE(sink.vertices.empty());
    }
}
