// A slice of a quaternion Julia set sampled on a cube of N x N x N points, smoothed, ready for
// the iso-surface grid. No GL: it runs at load time and in the tools and tests alike.
#pragma once

#include <vector>

namespace Demo {

struct JuliaField {
    // Sample (i, j, k) at index i + N*j + N*N*k; bounded points hold 1 and more, at most 2.5.
    std::vector<float> values;
    int size = 0;
    // c = (c0, c1, c2, c3); must be set before build.
    float constant[4] = {0, 0, 0, 0};
    int maxIterations = 0;

    // The squared magnitude of q = (x, y, z, w) after iterating q = q^2 + c until it passes 4,
    // or after maxIterations squarings. A start already past 4 is returned as it is.
    float escapeValue(float x, float y, float z, float w) const;

    // Samples the box [-1.5, 1.5)^3 of the slice with fourth component w on n points per axis,
    // maps each escape value to clamp(5 - value, 0, 2.5) and applies `passes` 3x3x3 box
    // filters to the interior (the outer layer keeps its raw samples).
    void build(int maxIterations, int n, float w, int passes);
};

}  // namespace Demo
