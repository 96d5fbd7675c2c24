#include "scenes/ripple_pool_simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Demo {
namespace {

// Index of the cell that the splash kicks, or -1 when it kicks none. The kicked cell is found
// from its linear index alone, so a particle just beyond the left or right edge kicks a cell
// near the far edge of the neighbouring row. The float-to-integer conversions drop the
// fraction; coordinates too large for an int (never reached by the motion) kick nothing.
int64_t splashCell(const Vec3& position, int gridWidth, int gridHeight) {
    const int half = gridWidth / 2;
    const float rowF = static_cast<float>(half) + position.z;
    const float columnF = static_cast<float>(half) + position.x;
    const float limit = 2147483520.0f;  // the largest float below 2^31
    if (!(std::fabs(rowF) <= limit) || !(std::fabs(columnF) <= limit)) return -1;
    const int64_t row = static_cast<int>(rowF);
    const int64_t column = static_cast<int>(columnF);
    const int64_t index = row * gridWidth + column;
    const int64_t cellCount = static_cast<int64_t>(gridWidth) * gridHeight;
    return index > 0 && index < cellCount ? index : -1;
}

}  // namespace

void spawnPoolParticle(PoolParticle& particle, float spread) {
    // One statement per draw: the order of the draws is part of the result.
    particle.position.x = randomSigned();
    particle.position.y = 100.0f * randomSigned() + 200.0f;
    particle.position.z = randomSigned();
    particle.velocity.x = spread * randomSigned();
    particle.velocity.y = 50.0f * randomSigned();
    particle.velocity.z = spread * randomSigned();
    particle.spare = randomSigned();
    for (Vec3& point : particle.trail) point = particle.position;
}

void stepPoolWater(PoolCell* cells, int gridWidth, int gridHeight, float localTime) {
    const int w = gridWidth;
    auto cell = [cells, w](int c, int r) -> PoolCell& { return cells[c + r * w]; };
    auto h = [cells, w](int c, int r) { return cells[c + r * w].height; };

    if (localTime > poolStirStart) {
        const int c0 = static_cast<int>(80.0f * std::sin(1.4f * localTime) + 100.0f);
        const int r0 = static_cast<int>(80.0f * std::cos(0.9f * localTime) + 100.0f);
        for (int dc = -1; dc <= 1; ++dc) {
            for (int dr = -1; dr <= 1; ++dr) {
                const int c = c0 + dc, r = r0 + dr;
                // Always inside a 200 x 200 grid; the check only guards smaller grids.
                if (c >= 0 && c < gridWidth && r >= 0 && r < gridHeight) cell(c, r).velocity += 1200.0f;
            }
        }
    }

    // Velocity pass: every term reads last step's heights, since heights do not change here.
    for (int c = 1; c < gridWidth - 1; ++c) {
        for (int r = 1; r < gridHeight - 1; ++r) {
            const float edges = h(c - 1, r) + h(c + 1, r) + h(c, r - 1) + h(c, r + 1);
            const float around = 4.0f * edges + h(c - 1, r - 1) + h(c + 1, r - 1) +
                                 h(c - 1, r + 1) + h(c + 1, r + 1);
            cell(c, r).velocity += (h(c, r) - 0.04f * around) / 7.0f;
        }
    }

    // Height pass, in place: when a cell's normal is taken, its left and lower neighbours
    // already hold this step's heights and its right and upper neighbours last step's.
    for (int c = 1; c < gridWidth - 1; ++c) {
        for (int r = 1; r < gridHeight - 1; ++r) {
            PoolCell& here = cell(c, r);
            here.height -= here.velocity;
            here.velocity *= 0.985f;
            const float nx = h(c + 1, r) - h(c - 1, r);
            const float ny = 2048.0f;
            const float nz = h(c, r + 1) - h(c, r - 1);
            const float scale = 1.0f / std::sqrt(nx * nx + ny * ny + nz * nz);
            here.normal = {nx * scale, ny * scale, nz * scale};
        }
    }
}

void stepPoolParticle(PoolParticle& particle, PoolCell* cells, int gridWidth, int gridHeight,
                      float localTime) {
    Vec3& p = particle.position;
    Vec3& v = particle.velocity;

    const float k = 1.0f / (std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z) + 2.0f);
    const float pull = 0.8f * k;
    v.x -= pull * p.x;
    v.y -= pull * p.y;
    v.z -= pull * p.z;
    v.y -= 0.1f * localTime;
    v.x *= 0.97f;
    v.y *= 0.97f;
    v.z *= 0.97f;

    if (p.y < 0.1f) {
        const int64_t index = splashCell(p, gridWidth, gridHeight);
        if (index >= 0) cells[index].velocity += 1000.0f + 2300.0f * randomSigned();
        spawnPoolParticle(particle, poolRespawnSpread);
    }

    p.x += 0.01f * v.x;
    p.y += 0.01f * v.y;
    p.z += 0.01f * v.z;

    for (int n = poolTrailLength - 1; n > 0; --n) particle.trail[n] = particle.trail[n - 1];
    particle.trail[0] = p;
}

void stepPoolParticles(PoolParticle* particles, int count, PoolCell* cells, int gridWidth,
                       int gridHeight, float localTime) {
    for (int i = 0; i < count; ++i) stepPoolParticle(particles[i], cells, gridWidth, gridHeight, localTime);
}

PoolView poolView(float t, float duration) {
    PoolView view;
    view.fadeIn = std::max(0.0f, 6.0f - t);
    view.fadeOut = std::max(0.0f, 5.0f * (t - duration + 3.0f));
    view.headSize = view.fadeIn + view.fadeOut + 0.01f;
    view.lookAtY = 110.0f - 110.0f * std::sin(3.1415f * t / (1.5f * duration));
    view.turnDegrees = 0.3f * view.fadeOut * view.fadeOut + 7.0f * t;
    return view;
}

}  // namespace Demo
