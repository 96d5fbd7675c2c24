#include "surface/julia_field.h"

#include "surface/parallel_for.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Demo {
namespace {

// Four single-precision lanes, a vector every target's SIMD unit holds (GCC/Clang vector
// extensions). Each lane goes through exactly the scalar operations in the scalar order, so
// the sampled and smoothed values are the ones a plain loop gives, bit for bit. Several
// vectors are worked on side by side because each lane's operations form one long chain.
typedef float Floats __attribute__((vector_size(16)));
typedef int32_t Lanes __attribute__((vector_size(16)));
constexpr int laneCount = 4;
constexpr int groupVectors = 4;
constexpr int groupLanes = laneCount * groupVectors;

inline Floats splat(float v) { return Floats{v, v, v, v}; }

inline Floats load(const float* from) {
    Floats v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

inline void store(float* to, Floats v) { std::memcpy(to, &v, sizeof v); }

// One row of samples along i: out[i] for i < n, from xs (padded to whole groups).
void sampleRow(const JuliaField& field, const float* xs, int n, float y, float z, float w, float* out) {
    const Floats four = splat(4.0f), two = splat(2.0f), five = splat(5.0f);
    const Floats zero = splat(0.0f), ceiling = splat(2.5f);
    const Floats c0 = splat(field.constant[0]), c1 = splat(field.constant[1]);
    const Floats c2 = splat(field.constant[2]), c3 = splat(field.constant[3]);
    for (int i = 0; i < n; i += groupLanes) {
        Floats qx[groupVectors], qy[groupVectors], qz[groupVectors], qw[groupVectors], r[groupVectors];
        Lanes live[groupVectors];
        for (int g = 0; g < groupVectors; ++g) {
            qx[g] = load(xs + i + laneCount * g);
            qy[g] = splat(y);
            qz[g] = splat(z);
            qw[g] = splat(w);
            r[g] = qx[g] * qx[g] + qy[g] * qy[g] + qz[g] * qz[g] + qw[g] * qw[g];
            // Lanes still iterating; an escaped lane keeps the magnitude it escaped with.
            live[g] = ~(r[g] > four);
        }
        for (int m = 1; m <= field.maxIterations; ++m) {
            // The group stops as soon as all its lanes have escaped.
            const Lanes anyLive = live[0] | live[1] | live[2] | live[3];
            if ((anyLive[0] | anyLive[1] | anyLive[2] | anyLive[3]) == 0) break;
            for (int g = 0; g < groupVectors; ++g) {
                const Floats nx = qx[g] * qx[g] - qy[g] * qy[g] - qz[g] * qz[g] - qw[g] * qw[g] + c0;
                const Floats twoX = two * qx[g];
                const Floats ny = twoX * qy[g] + c1;
                const Floats nz = twoX * qz[g] + c2;
                const Floats nw = twoX * qw[g] + c3;
                qx[g] = nx;
                qy[g] = ny;
                qz[g] = nz;
                qw[g] = nw;
                const Floats next = nx * nx + ny * ny + nz * nz + nw * nw;
                r[g] = live[g] ? next : r[g];
                live[g] &= ~(next > four);
            }
        }
        for (int g = 0; g < groupVectors; ++g) {
            Floats v = five - r[g];
            v = v < zero ? zero : v;
            v = v > ceiling ? ceiling : v;
            const int at = i + laneCount * g;
            if (n - at >= laneCount) {
                store(out + at, v);
            } else {
                for (int l = 0; l < n - at; ++l) out[at + l] = v[l];
            }
        }
    }
}

// Smooths the inner rows of one plane into `out` from copies of the raw planes below (k - 1),
// here (k) and above (k + 1).
void smoothPlane(const float* below, const float* here, const float* above, size_t n, float* out) {
    const float oneTwentySeventh = 1.0f / 27.0f;
    const Floats scale = splat(oneTwentySeventh);
    const float* planes[3] = {below, here, above};
    for (size_t j = 1; j + 1 < n; ++j) {
        // rows[3 * dj + dk]: the row at j + dj - 1 of plane k + dk - 1, in the order they add.
        const float* rows[9];
        for (int dj = 0; dj < 3; ++dj)
            for (int dk = 0; dk < 3; ++dk) rows[3 * dj + dk] = planes[dk] + (j + dj - 1) * n;
        float* row = out + j * n;
        size_t i = 1;
        for (; i + groupLanes <= n - 1; i += groupLanes) {
            Floats s0 = splat(0.0f), s1 = s0, s2 = s0, s3 = s0;
            for (size_t di = i - 1; di <= i + 1; ++di)
                for (const float* r : rows) {
                    s0 += load(r + di);
                    s1 += load(r + di + laneCount);
                    s2 += load(r + di + 2 * laneCount);
                    s3 += load(r + di + 3 * laneCount);
                }
            store(row + i, s0 * scale);
            store(row + i + laneCount, s1 * scale);
            store(row + i + 2 * laneCount, s2 * scale);
            store(row + i + 3 * laneCount, s3 * scale);
        }
        for (; i + laneCount <= n - 1; i += laneCount) {
            Floats sum = splat(0.0f);
            for (size_t di = i - 1; di <= i + 1; ++di)
                for (const float* r : rows) sum += load(r + di);
            store(row + i, sum * scale);
        }
        for (; i + 1 < n; ++i) {
            float sum = 0.0f;
            for (size_t di = i - 1; di <= i + 1; ++di)
                for (const float* r : rows) sum += r[di];
            row[i] = sum * oneTwentySeventh;
        }
    }
}

}  // namespace

float JuliaField::escapeValue(float x, float y, float z, float w) const {
    float r = x * x + y * y + z * z + w * w;
    if (r > 4.0f) return r;
    for (int n = 1; n <= maxIterations; ++n) {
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

void JuliaField::build(int iterations, int n, float w, int passes, int threads) {
    sample(iterations, n, w, threads);
    smooth(passes, threads);
}

void JuliaField::sample(int iterations, int n, float w, int threads) {
    maxIterations = iterations;
    size = n > 0 ? n : 0;
    const size_t N = static_cast<size_t>(size);
    values.resize(N * N * N);
    if (size == 0) return;

    const float side = static_cast<float>(n);
    std::vector<float> axis((N + groupLanes - 1) / groupLanes * groupLanes, 0.0f);
    for (size_t i = 0; i < N; ++i) axis[i] = 3.0f * static_cast<float>(i) / side - 1.5f;
    // One plane of constant k per piece.
    parallelFor(size, threads, [&](int k) {
        for (size_t j = 0; j < N; ++j)
            sampleRow(*this, axis.data(), size, axis[j], axis[static_cast<size_t>(k)], w,
                      values.data() + N * j + N * N * static_cast<size_t>(k));
    });
}

void JuliaField::smooth(int passes, int threads) {
    const size_t N = static_cast<size_t>(size);
    if (size < 3 || passes <= 0) return;
    const size_t plane = N * N;
    auto planeAt = [&](size_t k) { return values.data() + plane * k; };
    if (threads <= 0) threads = defaultThreadCount();
    const int inner = size - 2;
    const int parts = std::min(threads, inner);

    // Smoothing in place: each part walks its own run of planes upwards, keeping raw copies of
    // the plane it last wrote and of the one it is writing. The raw planes just outside a part
    // belong to its neighbours, so they are copied before any part starts.
    struct Part {
        size_t first, last;
        LargeArray<float> copies;  // below, here, above: a plane each
    };
    std::vector<Part> part(static_cast<size_t>(parts));
    for (int p = 0; p < parts; ++p) {
        part[p].first = 1 + static_cast<size_t>(inner) * p / parts;
        part[p].last = static_cast<size_t>(inner) * (p + 1) / parts;
        part[p].copies.resize(3 * plane);
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (Part& p : part) {
            std::copy(planeAt(p.first - 1), planeAt(p.first), p.copies.data());
            std::copy(planeAt(p.last + 1), planeAt(p.last + 2), p.copies.data() + 2 * plane);
        }
        parallelFor(parts, parts, [&](int index) {
            Part& p = part[static_cast<size_t>(index)];
            float* below = p.copies.data();
            float* here = below + plane;
            const float* lastAbove = below + 2 * plane;
            for (size_t k = p.first; k <= p.last; ++k) {
                std::copy(planeAt(k), planeAt(k + 1), here);
                const float* above = k == p.last ? lastAbove : planeAt(k + 1);
                smoothPlane(below, here, above, N, planeAt(k));
                std::swap(below, here);
            }
        });
    }
}

}  // namespace Demo
