/*
 * Samples and smooths a Julia field, then loads it into a grid built with the same size.
 */
#include "surface/julia_surface.h"

#include <utility>

namespace Demo {

JuliaField buildJuliaField(const float constant[4], const JuliaSurfaceSettings& settings) {
    JuliaField field;
    // Must come before build, whose sampling reads the constant; left at zero, it would iterate
    // plain q^2.
    for (int a = 0; a < 4; ++a) field.constant[a] = constant[a];
    field.build(settings.maxIterations, settings.size, settings.slice, settings.passes);
    return field;
}

JuliaSurface prepareJuliaSurface(const float constant[4], const JuliaSurfaceSettings& settings) {
    JuliaSurface result;
    // On the heap, so the field's address survives moving the result.
    result.julia = std::make_unique<JuliaField>(buildJuliaField(constant, settings));
    result.surface = std::make_unique<IsoGrid>(settings.size);
    result.surface->loadValues(*result.julia);
    return result;
}

}  // namespace Demo
