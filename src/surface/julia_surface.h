// The Julia surface the fractal scenes show, as plain data: the field and the grid of its
// values, built once in init. No GL; julia_surface_buffer.h puts it into buffers for drawing.
#pragma once

#include "surface/iso_grid.h"
#include "surface/julia_field.h"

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

// The field for constant c, sampled and smoothed with the settings.
JuliaField buildJuliaField(const float constant[4], const JuliaSurfaceSettings& settings = {});

// Field built and grid valued: everything up to drawing, which extracts the surface
// (IsoGrid::drawSurface).
JuliaSurface prepareJuliaSurface(const float constant[4], const JuliaSurfaceSettings& settings = {});

}  // namespace Demo
