// Deterministic randomness for the generators: a seeded generator and smooth value noise.
// Everything here is plain integer hashing and float arithmetic, so every run gives the same
// numbers.
#pragma once

#include <cstdint>

namespace lamina::assets {

class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    double unit();                          // [0, 1)
    double range(double lo, double hi);     // [lo, hi)
    int integer(int lo, int hi);            // [lo, hi]

private:
    uint64_t state_;
};

// Smooth value noise in [-1, 1]. The periodic forms repeat every `period` units on each axis.
double noise1(double x, uint32_t seed);
double noise2(double x, double y, uint32_t seed);
double noise2Periodic(double x, double y, int period, uint32_t seed);
double noise3(double x, double y, double z, uint32_t seed);

// Sums of octaves, each at twice the frequency and `gain` times the amplitude of the last.
double fbm1(double x, int octaves, double gain, uint32_t seed);
double fbm2Periodic(double x, double y, int period, int octaves, double gain, uint32_t seed);
double fbm3(double x, double y, double z, int octaves, double gain, uint32_t seed);

}  // namespace lamina::assets
