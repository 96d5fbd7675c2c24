/*
 * Samples a slice of a quaternion Julia set and smooths it. build calls escapeValue for each grid
 * point, turns the result into a clamped height, then runs the box filter back and forth between
 * two buffers before handing the last result to values. The constant has to be set beforehand,
 * since escapeValue reads it along with the iteration limit that build stores.
 */
#include "scenes/julia_field.h"

#include <cstddef>
#include <utility>

namespace Demo {

float JuliaField::escapeValue(float x, float y, float z, float w) const {
    float r = x * x + y * y + z * z + w * w;
    if (r > 4.0f) return r;
    for (int n = 1; n <= maxIterations; ++n) {
        // All four new components come from the old ones, so they are held aside until the last is
        // computed.
        const float nx = x * x - y * y - z * z - w * w + constant[0];
        const float ny = 2.0f * x * y + constant[1];
        const float nz = 2.0f * x * z + constant[2];
        const float nw = 2.0f * x * w + constant[3];
        x = nx;
        y = ny;
        z = nz;
        w = nw;
        r = x * x + y * y + z * z + w * w;
        if (r > 4.0f) return r;
    }
    return r;
}

void JuliaField::build(int iterations, int n, float w, int passes) {
    maxIterations = iterations;
    size = n;
    if (n <= 0) {
        values.clear();
        return;
    }
    const size_t N = static_cast<size_t>(n);
    const size_t count = N * N * N;
    std::vector<float> source(count);
    std::vector<float> destination(count);

    const float side = static_cast<float>(n);
    for (size_t i = 0; i < N; ++i) {
        const float x = 3.0f * static_cast<float>(i) / side - 1.5f;
        for (size_t j = 0; j < N; ++j) {
            const float y = 3.0f * static_cast<float>(j) / side - 1.5f;
            for (size_t k = 0; k < N; ++k) {
                const float z = 3.0f * static_cast<float>(k) / side - 1.5f;
                // A bounded point has r up to 4 and so gets at least 1, while an escaped one falls
                // below 1: r = 4.5 gives 0.5, and r = 5.0625 is raised to 0.
                float v = 5.0f - escapeValue(x, y, z, w);
                if (v < 0.0f) v = 0.0f;
                if (v > 2.5f) v = 2.5f;
                source[i + N * j + N * N * k] = v;
            }
        }
    }

    const float oneTwentySeventh = 1.0f / 27.0f;
    for (int pass = 0; pass < passes; ++pass) {
        // Every output depends on the source alone, so the walk follows memory order.
        for (size_t k = 0; k < N; ++k) {
            for (size_t j = 0; j < N; ++j) {
                for (size_t i = 0; i < N; ++i) {
                    const size_t at = i + N * j + N * N * k;
                    // Border points lack a full set of 27 neighbours, and i - 1 would wrap round
                    // at 0. They are copied so that the destination is complete for the next pass.
                    if (i == 0 || j == 0 || k == 0 || i == N - 1 || j == N - 1 || k == N - 1) {
                        destination[at] = source[at];
                        continue;
                    }
                    float sum = 0.0f;
                    for (size_t di = i - 1; di <= i + 1; ++di)
                        for (size_t dj = j - 1; dj <= j + 1; ++dj)
                            for (size_t dk = k - 1; dk <= k + 1; ++dk)
                                sum += source[di + N * dj + N * N * dk];
                    destination[at] = sum * oneTwentySeventh;
                }
            }
        }
        // The newest result is back in source after each pass, so the final move is right for any
        // pass count, including zero.
        std::swap(source, destination);
    }
    values = std::move(source);
}

}  // namespace Demo
