// One frame of the cloth scene's simulation: 300 particles, 1590 springs, floor and normals.
#include "scenes/cloth_simulation.h"

#include <benchmark/benchmark.h>

namespace {

void clothFrame(benchmark::State& state) {
    Demo::Cloth cloth(20, 15);
    const Demo::Vec3 topLeft = cloth.positions[14 * 20], topRight = cloth.positions[19 + 14 * 20];
    int frame = 0;
    for (auto _ : state) {
        // Cycle through the held and the free phase, sixty frames a second.
        const float u = static_cast<float>(1 + frame % 1200) / 60.0f;
        Demo::advanceClothFrame(cloth, u, topLeft, topRight);
        benchmark::DoNotOptimize(cloth.positions.data());
        ++frame;
    }
}

}  // namespace

BENCHMARK(clothFrame)->Unit(benchmark::kMicrosecond);
