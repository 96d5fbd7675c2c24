/*
 * Produces repeatable random numbers and smooth value noise from seeds. The generator advances a
 * 64-bit state, while the noise functions keep none: they hash the integer points around a
 * position and blend the results. One- and two-dimensional noise are slices of the
 * three-dimensional form, and the periodic form wraps its grid points instead. The octave sums
 * call these with shifted seeds and divide by the total amplitude.
 */
#include "assets/noise.h"

#include <cmath>

namespace lamina::assets {

uint64_t Rng::next() {
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales by 2^-53, so 1 is not
// reached.
double Rng::unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

double Rng::range(double lo, double hi) { return lo + (hi - lo) * unit(); }

// Needs hi >= lo. For 1 to 6 the remainder is 0 to 5, which is then shifted up by lo.
int Rng::integer(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }

namespace {

// The rotations between axes make the order of coordinates matter. Casting to unsigned gives
// negative coordinates a defined wraparound.
uint32_t hash(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    uint32_t h = seed * 0x27D4EB2Du;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h = (h << 11) | (h >> 21);
    h ^= static_cast<uint32_t>(z) * 0x165667B1u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Maps hash 0 to -1 and the largest hash to 1.
double lattice(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    return hash(x, y, z, seed) * (2.0 / 4294967295.0) - 1.0;
}

// Has zero slope and curvature at 0 and 1, so neighbouring cells join without a crease.
double smooth(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// The remainder takes the sign of i in C++, so -1 with period 4 gives -1 and is moved to 3.
int32_t wrap(int32_t i, int period) {
    int32_t m = i % period;
    return m < 0 ? m + period : m;
}

}  // namespace

double noise1(double x, uint32_t seed) { return noise2(x, 0.5, seed); }

double noise2(double x, double y, uint32_t seed) { return noise3(x, y, 0.5, seed); }

double noise2Periodic(double x, double y, int period, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    // The right neighbour is wrapped too: with period 4, cell 3 blends points 3 and 0, which
    // closes the seam.
    const int32_t x0 = wrap(ix, period), x1 = wrap(ix + 1, period);
    const int32_t y0 = wrap(iy, period), y1 = wrap(iy + 1, period);
    return lerp(lerp(lattice(x0, y0, 0, seed), lattice(x1, y0, 0, seed), tx),
                lerp(lattice(x0, y1, 0, seed), lattice(x1, y1, 0, seed), tx), ty);
}

double noise3(double x, double y, double z, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy), iz = static_cast<int32_t>(fz);
    const double tx = smooth(x - fx), ty = smooth(y - fy), tz = smooth(z - fz);
    auto plane = [&](int32_t k) {
        return lerp(lerp(lattice(ix, iy, k, seed), lattice(ix + 1, iy, k, seed), tx),
                    lerp(lattice(ix, iy + 1, k, seed), lattice(ix + 1, iy + 1, k, seed), tx), ty);
    };
    return lerp(plane(iz), plane(iz + 1), tz);
}

double fbm1(double x, int octaves, double gain, uint32_t seed) {
    double sum = 0, amplitude = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * noise1(x, seed + 101u * static_cast<uint32_t>(o));
        norm += amplitude;
        amplitude *= gain;
        x *= 2;
    }
    // Three octaves at gain 0.5 divide by 1.75. At least one octave is needed, or this is 0 / 0.
    return sum / norm;
}

double fbm2Periodic(double x, double y, int period, int octaves, double gain, uint32_t seed) {
    double sum = 0, amplitude = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * noise2Periodic(x, y, period, seed + 101u * static_cast<uint32_t>(o));
        norm += amplitude;
        amplitude *= gain;
        x *= 2;
        y *= 2;
        // Grows with the coordinates so that each octave still repeats over the same distance in
        // the caller's units.
        period *= 2;
    }
    return sum / norm;
}

double fbm3(double x, double y, double z, int octaves, double gain, uint32_t seed) {
    double sum = 0, amplitude = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * noise3(x, y, z, seed + 101u * static_cast<uint32_t>(o));
        norm += amplitude;
        amplitude *= gain;
        x *= 2;
        y *= 2;
        z *= 2;
    }
    return sum / norm;
}

}  // namespace lamina::assets
