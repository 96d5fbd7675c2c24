// The fractal surface's load-time cost, stage by stage, on the scenes' 170^3 grid.
#include "scenes/julia_surface.h"

#include <benchmark/benchmark.h>

namespace {

const float creditsConstant[4] = {0.34f, 0.82f, -0.34f, 0.11f};
const float bandsConstant[4] = {-0.925f, -0.256f, 0.347f, -0.1f};

class CountingSink : public Demo::SurfaceSink {
public:
    void vertex(const Demo::SurfaceVertex&) override { ++vertices; }
    long vertices = 0;
};

const float* constantFor(const benchmark::State& state) {
    return state.range(0) == 0 ? creditsConstant : bandsConstant;
}

void fieldBuild(benchmark::State& state) {
    for (auto _ : state) {
        Demo::JuliaField field;
        for (int a = 0; a < 4; ++a) field.constant[a] = constantFor(state)[a];
        field.build(7, 170, 0.0f, 1);
        benchmark::DoNotOptimize(field.values.data());
    }
}

void gridSetup(benchmark::State& state) {
    Demo::JuliaField field;
    for (int a = 0; a < 4; ++a) field.constant[a] = constantFor(state)[a];
    field.build(7, 170, 0.0f, 1);
    for (auto _ : state) {
        Demo::IsoGrid grid(170);
        grid.loadValues(field);
        grid.computeNormals();
        benchmark::DoNotOptimize(grid.points.data());
    }
}

void surfaceExtraction(benchmark::State& state) {
    const Demo::JuliaSurface built = Demo::prepareJuliaSurface(constantFor(state));
    int triangles = 0;
    for (auto _ : state) {
        CountingSink sink;
        triangles = built.surface->drawSurface(sink);
        benchmark::DoNotOptimize(sink.vertices);
    }
    state.counters["triangles"] = triangles;
}

// Everything compileJuliaSurface does except recording the display list.
void wholeBuild(benchmark::State& state) {
    for (auto _ : state) {
        const Demo::JuliaSurface built = Demo::prepareJuliaSurface(constantFor(state));
        CountingSink sink;
        benchmark::DoNotOptimize(built.surface->drawSurface(sink));
    }
}

}  // namespace

// Argument 0: the credits scene's constant; 1: the bands scene's.
BENCHMARK(fieldBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(gridSetup)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(surfaceExtraction)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(wholeBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
