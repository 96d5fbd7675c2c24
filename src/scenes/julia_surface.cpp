/*
 * Runs the stages in a fixed order, each using what the one before left: constants into the field,
 * field built, values loaded into a grid of equal size, normals last.
 */
#include "scenes/julia_surface.h"

namespace Demo {

JuliaSurface prepareJuliaSurface(const float constant[4], const JuliaSurfaceSettings& settings) {
    JuliaSurface result;
    result.julia = std::make_unique<JuliaField>();
    for (int a = 0; a < 4; ++a) result.julia->constant[a] = constant[a];
    result.julia->build(settings.maxIterations, settings.size, settings.slice, settings.passes);
    result.surface = std::make_unique<IsoGrid>(settings.size);
    result.surface->loadValues(*result.julia);
    result.surface->computeNormals();
    return result;
}

}  // namespace Demo
