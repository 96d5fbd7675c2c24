/*
 * Checks the sampled quaternion Julia field: the escape value at one point, the clamped samples
 * over the box, and the smoothing passes. Small cases are compared with values worked out by hand
 * or with sums over neighbours taken from a second field. The last test compares the threaded
 * build with a plain loop that calls escapeValue directly. Comparisons are exact, so the
 * arithmetic here has to follow the build's order of operations, and changing the one means
 * changing the other.
 */
#include "surface/julia_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

using Demo::JuliaField;

namespace {

// Sets the iteration limit as well as the constant, so escapeValue can be called on a field that
// has not been built; build takes a limit of its own.
JuliaField fieldWith(float c0, float c1, float c2, float c3, int maxIterations) {
    JuliaField field;
    field.constant[0] = c0;
    field.constant[1] = c1;
    field.constant[2] = c2;
    field.constant[3] = c3;
    field.maxIterations = maxIterations;
    return field;
}

}  // namespace

// Expected values worked out by hand; all are exact in binary.
TEST(JuliaField, EscapeValueIsTheSquaredMagnitudeWhereTheIterationStops) {
    // A step squares the quaternion and adds c: the real part becomes x*x - y*y - z*z - w*w, and
    // each other part is doubled and multiplied by x. Iteration stops once the squared magnitude
    // is above 4 or the limit is reached. With c = 1 and start 1, the magnitude is 1, then 4,
    // which goes on, then 25, which stops.
    const struct {
        float c[4];
        int maxIterations;
        float q[4];
        float expected;
        const char* why;
    } cases[] = {
        {{10, 0, 0, 0}, 7, {2, 1, 0, 0}, 5.0f, "start past 4: returned without iterating"},
        {{0, 0, 0, 0}, 0, {1, 1, 1, 0.5f}, 3.25f, "no iterations: the start magnitude"},
        {{0, 0, 0, 0}, 1, {0.5f, 0.5f, 0, 0}, 0.25f, "(0.5 + 0.5i)^2 = 0.5i"},
        {{0.25f, 0, 0, 0}, 1, {0.5f, 0, 0.5f, 0.5f}, 0.5f, "x = 0.25 - 0.25 - 0.25 + 0.25, z = w = 0.5"},
        {{0, 0.25f, -0.5f, 0.75f}, 1, {0, 0, 0, 0}, 0.875f, "one step from 0 lands on c"},
        {{1, 0, 0, 0}, 1, {1, 0, 0, 0}, 4.0f, "exactly 4 does not escape"},
        {{1, 0, 0, 0}, 5, {1, 0, 0, 0}, 25.0f, "escapes at the second step: 1 -> 2 -> 5"},
        {{0, 0, 0, 0}, 2, {0.5f, 0, 0, 0}, 0.00390625f, "bounded: 0.5 -> 0.25 -> 0.0625"},
        {{0, 0, 0, 0}, 3, {0.5f, 0, 0, 0}, 0.0000152587890625f, "one more squaring"},
        {{0, 0, 0, 0}, 2, {0, 0.5f, 0, 0}, 0.00390625f, "0.5j -> -0.25 -> 0.0625"},
    };
    for (const auto& c : cases) {
        const JuliaField field = fieldWith(c.c[0], c.c[1], c.c[2], c.c[3], c.maxIterations);
        EXPECT_EQ(field.escapeValue(c.q[0], c.q[1], c.q[2], c.q[3]), c.expected) << c.why;
    }
}

TEST(JuliaField, RawSamplesCoverTheBoxAndAreClamped) {
    const int n = 6;
    JuliaField field = fieldWith(-0.2f, 0.6f, 0.1f, 0.0f, 4);
    // Zero passes leave the raw samples; the third argument is the fixed w coordinate of the
    // slice.
    field.build(4, n, 0.25f, 0);
    ASSERT_EQ(field.size, n);
    ASSERT_EQ(field.values.size(), static_cast<size_t>(n * n * n));
    EXPECT_EQ(field.maxIterations, 4);
    bool sawClampHigh = false, sawClampLow = false;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                // Six points span -1.5 to 1 in steps of 0.5, so the upper end 1.5 is left out. The
                // corner (-1.5, -1.5, -1.5, 0.25) has magnitude 6.8125, giving -1.8125, which
                // clamps to 0. A point that has not escaped has a magnitude of at most 4 and so a
                // raw sample of at least 1, the surface level.
                const float v = 5.0f - field.escapeValue(3.0f * i / n - 1.5f, 3.0f * j / n - 1.5f,
                                                         3.0f * k / n - 1.5f, 0.25f);
                const float expected = std::min(std::max(v, 0.0f), 2.5f);
                // i varies fastest in memory and k slowest.
                EXPECT_EQ(field.values[i + n * j + n * n * k], expected) << i << "," << j << "," << k;
                sawClampHigh = sawClampHigh || v > 2.5f;
                sawClampLow = sawClampLow || v < 0.0f;
            }
    EXPECT_TRUE(sawClampHigh && sawClampLow) << "the fixture should exercise both clamps";
}

TEST(JuliaField, OneSmoothingPassAveragesTheInteriorAndKeepsTheOuterLayer) {
    // Two fields with the same settings are built, one unsmoothed, because the averages must be
    // taken from raw samples.
    const int n = 5;
    JuliaField raw = fieldWith(-0.2f, 0.6f, 0.1f, 0.0f, 4);
    raw.build(4, n, 0.0f, 0);
    JuliaField smooth = fieldWith(-0.2f, 0.6f, 0.1f, 0.0f, 4);
    smooth.build(4, n, 0.0f, 1);
    auto at = [&](int i, int j, int k) { return static_cast<size_t>(i + n * j + n * n * k); };
    int inner = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                const bool outer = i == 0 || j == 0 || k == 0 || i == n - 1 || j == n - 1 || k == n - 1;
                // A point of the outer layer does not have all 27 neighbours, so smoothing has to
                // leave it as sampled.
                if (outer) {
                    EXPECT_EQ(smooth.values[at(i, j, k)], raw.values[at(i, j, k)]);
                    continue;
                }
                // Float sums depend on their order, so dk runs fastest as in the build, and the
                // sum is multiplied by 1 / 27 instead of divided by 27; either change could alter
                // the last bit.
                float sum = 0;
                for (int di = -1; di <= 1; ++di)
                    for (int dj = -1; dj <= 1; ++dj)
                        for (int dk = -1; dk <= 1; ++dk) sum += raw.values[at(i + di, j + dj, k + dk)];
                EXPECT_EQ(smooth.values[at(i, j, k)], sum * (1.0f / 27.0f)) << i << "," << j << "," << k;
                ++inner;
            }
    // This counts inner points, 3 on each axis of a grid of 5, not the 27 neighbours in each sum.
    EXPECT_EQ(inner, 27);
}

TEST(JuliaField, TwoPassesSmoothTheSmoothedField) {
    const int n = 6;
    JuliaField once = fieldWith(0.34f, 0.82f, -0.34f, 0.11f, 7);
    once.build(7, n, 0.0f, 1);
    JuliaField twice = fieldWith(0.34f, 0.82f, -0.34f, 0.11f, 7);
    twice.build(7, n, 0.0f, 2);
    auto at = [&](int i, int j, int k) { return static_cast<size_t>(i + n * j + n * n * k); };
    // Neighbours 1 to 3 on each axis are all inner points of a grid of 6, so the first pass
    // changed their inputs and the second must read its results, not the raw samples.
    float sum = 0;
    for (int di = 1; di <= 3; ++di)
        for (int dj = 1; dj <= 3; ++dj)
            for (int dk = 1; dk <= 3; ++dk) sum += once.values[at(di, dj, dk)];
    EXPECT_EQ(twice.values[at(2, 2, 2)], sum * (1.0f / 27.0f));
    // An outer point comes through both passes untouched.
    EXPECT_EQ(twice.values[at(0, 3, 5)], once.values[at(0, 3, 5)]);
}

namespace {

// The field as a plain loop makes it: escapeValue at every point, then each pass summing the
// 27 neighbours of an inner point in the order (di, dj, dk), dk fastest.
std::vector<float> plainField(const JuliaField& shape, int n, float w, int passes) {
    const size_t N = static_cast<size_t>(n);
    auto at = [N](size_t i, size_t j, size_t k) { return i + N * j + N * N * k; };
    std::vector<float> source(N * N * N);
    for (size_t i = 0; i < N; ++i)
        for (size_t j = 0; j < N; ++j)
            for (size_t k = 0; k < N; ++k) {
                const float v =
                    5.0f - shape.escapeValue(3.0f * i / n - 1.5f, 3.0f * j / n - 1.5f, 3.0f * k / n - 1.5f, w);
                source[at(i, j, k)] = std::min(std::max(v, 0.0f), 2.5f);
            }
    for (int pass = 0; pass < passes; ++pass) {
        // Starting from a copy carries the outer layer over, and reading source while writing
        // smoothed keeps each sum on the values of the previous pass.
        std::vector<float> smoothed = source;
        // Written as i + 1 < N because N is unsigned and N - 1 would wrap at 0. With N = 2 the
        // loop does not run and the pass changes nothing.
        for (size_t i = 1; i + 1 < N; ++i)
            for (size_t j = 1; j + 1 < N; ++j)
                for (size_t k = 1; k + 1 < N; ++k) {
                    float sum = 0.0f;
                    for (size_t di = i - 1; di <= i + 1; ++di)
                        for (size_t dj = j - 1; dj <= j + 1; ++dj)
                            for (size_t dk = k - 1; dk <= k + 1; ++dk) sum += source[at(di, dj, dk)];
                    smoothed[at(i, j, k)] = sum * (1.0f / 27.0f);
                }
        source = smoothed;
    }
    return source;
}

}  // namespace

// The build works on vectors of points and on several threads, each smoothing its own planes
// in place; none of that may change a value. Sizes that are not whole vectors, thread counts
// that split the planes unevenly and more than one pass are the places it could.
TEST(JuliaField, BuildGivesThePlainLoopsValuesBitForBit) {
    // A grid of 3 has a single inner point and fewer planes than the 7 threads; a grid of 2 has
    // none to smooth; zero passes check the sampling alone.
    const struct {
        float c[4];
        int n;
        float w;
        int passes;
    } cases[] = {
        {{0.34f, 0.82f, -0.34f, 0.11f}, 37, 0.0f, 1},   {{-0.925f, -0.256f, 0.347f, -0.1f}, 21, 0.0f, 2},
        {{-0.2f, 0.6f, 0.2f, 0.2f}, 16, 0.3f, 1},       {{0.5f, 0.5f, 0.5f, 0.5f}, 17, -0.2f, 0},
        {{0.34f, 0.82f, -0.34f, 0.11f}, 3, 0.0f, 3},    {{0.34f, 0.82f, -0.34f, 0.11f}, 2, 0.0f, 1},
    };
    for (const auto& c : cases) {
        const JuliaField shape = fieldWith(c.c[0], c.c[1], c.c[2], c.c[3], 7);
        const std::vector<float> expected = plainField(shape, c.n, c.w, c.passes);
        for (int threads : {1, 2, 3, 7}) {
            // A new field for each thread count keeps an earlier result from standing in for this
            // one.
            JuliaField field = fieldWith(c.c[0], c.c[1], c.c[2], c.c[3], 7);
            field.build(7, c.n, c.w, c.passes, threads);
            ASSERT_EQ(field.values.size(), expected.size());
            // memcmp is stricter than ==, as it tells 0 from -0. The size check before it must
            // stop the test on a mismatch, or this would read past the shorter array.
            EXPECT_EQ(std::memcmp(field.values.data(), expected.data(), expected.size() * sizeof(float)), 0)
                << "n " << c.n << ", " << c.passes << " passes, " << threads << " threads";
        }
    }
}
