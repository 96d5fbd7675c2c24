// Per-frame CPU cost of the scenes' simulation steps, without a GL context.
#include "scenes/fur_sphere_simulation.h"
#include "scenes/ripple_pool_simulation.h"
#include "scenes/slime_blob_simulation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A UV sphere of radius 40 with `rings` x `segments` quads: positions, unit normals and
// texture coordinates laid out as a mesh part holds them.
struct Sphere {
    std::vector<float> positions, normals, texCoords;
    int count = 0;
    Sphere(int rings, int segments) {
        for (int r = 0; r <= rings; ++r) {
            const float theta = 3.14159265f * r / rings;
            for (int s = 0; s <= segments; ++s) {
                const float phi = 6.2831853f * s / segments;
                const float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
                for (float c : n) {
                    normals.push_back(c);
                    positions.push_back(40.0f * c);
                }
                texCoords.push_back(float(s) / segments);
                texCoords.push_back(float(r) / rings);
                ++count;
            }
        }
    }
};

void sphereArgs(benchmark::internal::Benchmark* b) {
    b->Args({32, 64})->Args({64, 128});
    b->ArgNames({"rings", "segments"});
}

void BM_FurDeform(benchmark::State& state) {
    Sphere sphere(int(state.range(0)), int(state.range(1)));
    std::vector<float> positions(sphere.positions.size());
    float t = 3.0f;
    for (auto _ : state) {
        Demo::deformFurSphere(t, 0.6f, sphere.positions.data(), sphere.normals.data(), positions.data(), sphere.count);
        benchmark::DoNotOptimize(positions.data());
        t += 1.0f / 60;
    }
    state.counters["vertices"] = sphere.count;
}
BENCHMARK(BM_FurDeform)->Apply(sphereArgs);

// All 15 shells of one frame's fur pass.
void BM_FurShells(benchmark::State& state) {
    Sphere sphere(int(state.range(0)), int(state.range(1)));
    std::vector<float> positions = sphere.positions;
    std::vector<float> texCoords(sphere.texCoords.size()), furCoords(sphere.texCoords.size());
    for (auto _ : state) {
        for (int s = 0; s < Demo::furShellCount; ++s)
            Demo::offsetFurShell(s, 5.0f, sphere.normals.data(), sphere.texCoords.data(), positions.data(),
                                 texCoords.data(), furCoords.data(), sphere.count);
        benchmark::DoNotOptimize(positions.data());  // the shells keep stacking; the cost does not change
    }
    state.counters["vertices"] = sphere.count;
}
BENCHMARK(BM_FurShells)->Apply(sphereArgs);

// One water step of the 200 x 200 pool while the stir runs.
void BM_PoolWater(benchmark::State& state) {
    const int grid = Demo::poolGridSize;
    std::vector<Demo::PoolCell> cells(grid * grid);
    float t = 30.0f;
    for (auto _ : state) {
        Demo::stepPoolWater(cells.data(), grid, grid, t);
        benchmark::DoNotOptimize(cells.data());
        t += 1.0f / 60;
    }
}
BENCHMARK(BM_PoolWater)->Unit(benchmark::kMicrosecond);

// One particle step of all 400 particles, splashes and respawns included.
void BM_PoolParticles(benchmark::State& state) {
    const int grid = Demo::poolGridSize;
    std::vector<Demo::PoolCell> cells(grid * grid);
    std::vector<Demo::PoolParticle> particles(Demo::poolParticleCount);
    for (Demo::PoolParticle& p : particles) Demo::spawnPoolParticle(p, Demo::poolInitialSpread);
    float t = 10.0f;
    for (auto _ : state) {
        Demo::stepPoolParticles(particles.data(), int(particles.size()), cells.data(), grid, grid, t);
        benchmark::DoNotOptimize(particles.data());
        t += 1.0f / 60;
    }
}
BENCHMARK(BM_PoolParticles)->Unit(benchmark::kMicrosecond);

void BM_SlimeBlobStep(benchmark::State& state) {
    Sphere sphere(int(state.range(0)), int(state.range(1)));
    std::vector<float> positions(sphere.positions.size());
    Demo::SlimeBlob blob;
    Demo::attachSlimeBlob(blob, sphere.count, sphere.positions.data(), positions.data());
    float t = 0.0f;
    for (auto _ : state) {
        Demo::stepSlimeBlob(blob, t, 1.0f / 60);
        benchmark::DoNotOptimize(positions.data());
        t += 1.0f / 60;
    }
    state.counters["vertices"] = sphere.count;
}
BENCHMARK(BM_SlimeBlobStep)->Apply(sphereArgs);

// The 5000 stroke half-sizes of one frame (15000 draws).
void BM_SlimeStrokeSizes(benchmark::State& state) {
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i < Demo::slimeStrokeCount; ++i) sum += Demo::slimeStrokeHalfSize();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SlimeStrokeSizes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
