// Fixtures the surface tests share: a sink that records what a surface draws, and a grid
// loaded from any function of the point's indices.
#pragma once

#include "surface/iso_grid.h"
#include "surface/julia_field.h"

#include <functional>
#include <vector>

namespace surfacetest {

// The constants of the credits and the bands scenes' surfaces.
inline constexpr float creditsConstant[4] = {0.34f, 0.82f, -0.34f, 0.11f};
inline constexpr float bandsConstant[4] = {-0.925f, -0.256f, 0.347f, -0.1f};

class RecordingSink : public Demo::SurfaceSink {
public:
    void beginTriangles() override { ++begins; }
    void vertex(const Demo::SurfaceVertex& v) override { vertices.push_back(v); }
    void endTriangles() override { ++ends; }
    int begins = 0, ends = 0;
    std::vector<Demo::SurfaceVertex> vertices;
};

// A grid of n points per axis whose values come from f(i, j, k), loaded through a field.
inline Demo::IsoGrid gridWith(int n, const std::function<float(int, int, int)>& f) {
    Demo::JuliaField field;
    field.size = n;
    field.values.resize(static_cast<size_t>(n) * n * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) field.values[i + n * j + n * n * k] = f(i, j, k);
    Demo::IsoGrid grid(n);
    grid.loadValues(field);
    return grid;
}

}  // namespace surfacetest
