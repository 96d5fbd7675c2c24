// The Julia surface the fractal scenes show: field, grid and display list, built once in init.
#pragma once

#include "scenes/iso_grid.h"
#include "scenes/julia_field.h"

#include <memory>

namespace Demo {

// The scenes' surface: seven iterations, 170 samples per axis, slice w = 0, one smoothing pass.
// Tests and tools may ask for a smaller grid.
struct JuliaSurfaceSettings {
    int maxIterations = 7;
    int size = 170;
    float slice = 0.0f;
    int passes = 1;
};

struct JuliaSurface {
    std::unique_ptr<JuliaField> julia;
    std::unique_ptr<IsoGrid> surface;
};

// Field built, grid valued and normals computed: everything up to drawing. No GL.
JuliaSurface prepareJuliaSurface(const float constant[4], const JuliaSurfaceSettings& settings = {});

// prepareJuliaSurface, then the surface compiled into a new display list (surface->displayList)
// and the grid's points and cells freed. Needs a current GL context. Returns the triangle count
// through `triangles` when given.
JuliaSurface compileJuliaSurface(const float constant[4], const JuliaSurfaceSettings& settings = {},
                                 int* triangles = nullptr);

}  // namespace Demo
