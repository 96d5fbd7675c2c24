// The marching-cubes grid over a JuliaField: N^3 points with position, normal and value, and
// the (N - 1)^3 cells between them. Only the values are stored; positions, normals and cell
// corners follow from the indices. No GL: the triangles go to a sink (the tools point it at
// plain arrays), and julia_surface_buffer.h puts the indexed surface into buffer objects.
#pragma once

#include "surface/large_array.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Demo {

struct JuliaField;

// The iso level: a point is below the surface when its value is under it.
constexpr float isoLevel = 1.0f;

struct GridPoint {
    float position[3];
    float normal[3];
    float value;
};

struct GridCell {
    // Point indices of corners c0 to c7 (numbering in marching_cubes_tables.h).
    uint32_t corners[8];
};

struct SurfaceVertex {
    float position[3];
    float normal[3];
};

// Receives the triangles of one batch, three vertices each, in drawing order.
class SurfaceSink {
public:
    virtual ~SurfaceSink() = default;
    virtual void beginTriangles() {}
    virtual void vertex(const SurfaceVertex& v) = 0;
    virtual void endTriangles() {}
};

// Point (i, j, k) of a grid of n points per axis sits at (2i/n - 1, 2j/n - 1, 1 - 2k/n): z falls
// as k grows.
void gridPosition(int n, int i, int j, int k, float position[3]);
// The unit normal at point (i, j, k) of the n^3 values (index i + n*j + n*n*k) from central
// differences, lower minus higher index on each axis. The outer layer (an index 0 or n - 1)
// and a point with no gradient get a zero normal.
void gridNormal(const float* values, int n, int i, int j, int k, float normal[3]);

class IsoGrid {
public:
    // All values zero.
    explicit IsoGrid(int n);
    ~IsoGrid();
    IsoGrid(IsoGrid&& other) noexcept;
    IsoGrid(const IsoGrid&) = delete;
    IsoGrid& operator=(const IsoGrid&) = delete;

    // Takes every point's value from the field's sample with the same (i, j, k); the field
    // must have this grid's size.
    void loadValues(const JuliaField& field);
    // Position, normal (gridPosition, gridNormal) and value of a point.
    GridPoint point(int i, int j, int k) const;
    GridCell cell(int i, int j, int k) const;
    // The surface vertex on the edge from p1 to p2, whose values lie on either side of the level.
    static SurfaceVertex interpolateEdge(const GridPoint& p1, const GridPoint& p2);
    // Sends the cell's triangles to the sink and returns how many.
    int polygoniseCell(const GridCell& cell, SurfaceSink& sink) const;
    // One batch with the triangles of every cell whose indices all lie in 1 .. N - 2, cell by
    // cell in the order of i, then j, then k (k fastest): the vertices polygoniseCell gives,
    // extracted once per cut edge (iso_surface.h).
    int drawSurface(SurfaceSink& sink) const;
    // Frees the values; size stays.
    void releaseGrid();

    std::size_t pointIndex(int i, int j, int k) const {
        const std::size_t n = static_cast<std::size_t>(size);
        return static_cast<std::size_t>(i) + n * static_cast<std::size_t>(j) + n * n * static_cast<std::size_t>(k);
    }
    std::size_t cellIndex(int i, int j, int k) const {
        const std::size_t m = static_cast<std::size_t>(size > 0 ? size - 1 : 0);
        return static_cast<std::size_t>(i) + m * static_cast<std::size_t>(j) + m * m * static_cast<std::size_t>(k);
    }

    int size = 0;
    // Value of point (i, j, k) at pointIndex(i, j, k).
    LargeArray<float> values;

private:
    GridPoint pointAt(uint32_t index) const;
};

}  // namespace Demo
