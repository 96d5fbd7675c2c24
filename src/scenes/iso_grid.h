// The marching-cubes grid over a JuliaField: N^3 points with position, normal and value, and
// the (N - 1)^3 cells between them. Extraction needs no GL; the triangles go to a sink, which
// the surface compiler points at a display list and the tools at plain arrays.
#pragma once

#include "platform/platform.h"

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

class IsoGrid {
public:
    // Positions (2i/N - 1, 2j/N - 1, 1 - 2k/N): z falls as k grows. Normals start at zero, and
    // the outer layer (an index 0 or N - 1) keeps them so.
    explicit IsoGrid(int n);
    // Deletes the display list, when one was compiled, while its context is current
    // (gl_names.h). Moving hands the list over; copying would delete it twice.
    ~IsoGrid();
    IsoGrid(IsoGrid&& other) noexcept;
    IsoGrid(const IsoGrid&) = delete;
    IsoGrid& operator=(const IsoGrid&) = delete;

    // Takes every point's value from the field's sample with the same (i, j, k); the field
    // must have this grid's size.
    void loadValues(const JuliaField& field);
    // Unit normals of the inner points from central differences, lower minus higher index
    // on each axis. A point with no gradient keeps a zero normal.
    void computeNormals();
    // The surface vertex on the edge from p1 to p2, whose values lie on either side of the level.
    static SurfaceVertex interpolateEdge(const GridPoint& p1, const GridPoint& p2);
    // Sends the cell's triangles to the sink and returns how many.
    int polygoniseCell(const GridCell& cell, SurfaceSink& sink) const;
    // One batch with the triangles of every cell whose indices all lie in 1 .. N - 2.
    int drawSurface(SurfaceSink& sink) const;
    // Frees the points and cells; size and the display list stay.
    void releaseGrid();

    const GridPoint& point(int i, int j, int k) const { return points[pointIndex(i, j, k)]; }
    const GridCell& cell(int i, int j, int k) const { return cells[cellIndex(i, j, k)]; }

    std::size_t pointIndex(int i, int j, int k) const {
        const std::size_t n = static_cast<std::size_t>(size);
        return static_cast<std::size_t>(i) + n * static_cast<std::size_t>(j) + n * n * static_cast<std::size_t>(k);
    }
    std::size_t cellIndex(int i, int j, int k) const {
        const std::size_t m = static_cast<std::size_t>(size > 0 ? size - 1 : 0);
        return static_cast<std::size_t>(i) + m * static_cast<std::size_t>(j) + m * m * static_cast<std::size_t>(k);
    }

    int size = 0;
    std::vector<GridPoint> points;
    std::vector<GridCell> cells;
    // GL display-list name of the compiled surface, owned by the grid; 0 until compiled.
    unsigned int displayList = 0;
    platform::GLContext displayListContext = nullptr;  // the context it was compiled in
};

}  // namespace Demo
