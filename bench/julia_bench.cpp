// The fractal surface's load-time cost on the scenes' grid, stage by stage: field (sampling),
// smoothing, extraction, normals, and the whole build, for the constants of the credits and
// the bands scenes; then the triangle counts and this process's peak memory.
//
//   julia_bench [--repeat R] [--threads T] [--size N]
//
// Prints the median and the fastest of R runs (default 7) in milliseconds. T threads (default
// 0: one per hardware thread); the results do not depend on T. A plain program rather than a
// Google Benchmark one, so that peak memory is that of one build at a time.
#include "surface/iso_surface.h"
#include "surface/julia_field.h"
#include "surface/julia_surface.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Scene {
    const char* name;
    float constant[4];
};

const Scene scenes[] = {{"credits", {0.34f, 0.82f, -0.34f, 0.11f}}, {"bands", {-0.925f, -0.256f, 0.347f, -0.1f}}};

const char* const stageNames[] = {"field", "smoothing", "extraction", "normals", "whole build"};
constexpr int stageCount = 5;

double milliseconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

int usage() {
    std::fprintf(stderr, "usage: julia_bench [--repeat R] [--threads T] [--size N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 7, threads = 0;
    Demo::JuliaSurfaceSettings settings;
    for (int a = 1; a < argc; ++a) {
        const std::string option = argv[a];
        if (option == "--help") {
            usage();
            return 0;
        }
        if (a + 1 >= argc) return usage();
        const int value = std::atoi(argv[++a]);
        if (option == "--repeat" && value > 0)
            repeat = value;
        else if (option == "--threads" && value >= 0)
            threads = value;
        else if (option == "--size" && value > 0)
            settings.size = value;
        else
            return usage();
    }

    std::printf("grid %d^3, %d iterations, %d smoothing pass(es), threads %d (0: one per hardware thread), %d runs\n",
                settings.size, settings.maxIterations, settings.passes, threads, repeat);
    for (const Scene& scene : scenes) {
        std::vector<double> times[stageCount];
        int triangles = 0;
        size_t vertices = 0;
        for (int r = 0; r < repeat; ++r) {
            Demo::JuliaField field;
            std::copy(scene.constant, scene.constant + 4, field.constant);
            const auto start = std::chrono::steady_clock::now();
            field.sample(settings.maxIterations, settings.size, settings.slice, threads);
            const auto sampled = std::chrono::steady_clock::now();
            field.smooth(settings.passes, threads);
            const auto smoothed = std::chrono::steady_clock::now();
            Demo::IsoSurface surface = Demo::extractIsoSurface(field.values.data(), field.size, threads);
            const auto extracted = std::chrono::steady_clock::now();
            Demo::computeIsoSurfaceNormals(surface, field.values.data(), field.size, threads);
            const auto done = std::chrono::steady_clock::now();
            times[0].push_back(milliseconds(start, sampled));
            times[1].push_back(milliseconds(sampled, smoothed));
            times[2].push_back(milliseconds(smoothed, extracted));
            times[3].push_back(milliseconds(extracted, done));
            times[4].push_back(milliseconds(start, done));
            triangles = surface.triangleCount();
            vertices = surface.vertexCount();
        }
        std::printf("%s (c = %g, %g, %g, %g): %d triangles, %zu vertices\n", scene.name, scene.constant[0],
                    scene.constant[1], scene.constant[2], scene.constant[3], triangles, vertices);
        for (int s = 0; s < stageCount; ++s)
            std::printf("  %-12s median %8.2f ms   fastest %8.2f ms\n", stageNames[s], median(times[s]),
                        *std::min_element(times[s].begin(), times[s].end()));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory (max RSS): %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
