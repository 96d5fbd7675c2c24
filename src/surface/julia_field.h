// A slice of a quaternion Julia set sampled on a cube of N x N x N points, smoothed, ready for
// the iso-surface grid. No GL: it runs at load time and in the tools and tests alike.
#pragma once

#include "surface/large_array.h"

namespace Demo {

struct JuliaField {
    // Sample (i, j, k) at index i + N*j + N*N*k; bounded points hold 1 and more, at most 2.5.
    LargeArray<float> values;
    int size = 0;
    // c = (c0, c1, c2, c3); must be set before build.
    float constant[4] = {0, 0, 0, 0};
    int maxIterations = 0;

    // The squared magnitude of q = (x, y, z, w) after iterating q = q^2 + c until it passes 4,
    // or after maxIterations squarings. A start already past 4 is returned as it is.
    float escapeValue(float x, float y, float z, float w) const;

    // sample, then smooth. threads 0: one per hardware thread; the values do not depend on it.
    void build(int maxIterations, int n, float w, int passes, int threads = 0);
    // Samples the box [-1.5, 1.5)^3 of the slice with fourth component w on n points per axis
    // (point i at 3i/n - 1.5) and maps each escape value to clamp(5 - value, 0, 2.5).
    void sample(int maxIterations, int n, float w, int threads = 0);
    // Applies `passes` 3x3x3 box filters to the interior; the outer layer keeps its samples.
    // Each output is the sum of its 27 inputs, added in the order of (di, dj, dk) with dk
    // fastest, times 1/27.
    void smooth(int passes, int threads = 0);
};

}  // namespace Demo
