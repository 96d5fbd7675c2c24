/*
 * Tests the pool's three parts: the water grid, the particles that fall into it and the view over
 * an event. stepPoolWater updates velocities, then heights, then normals in one array of cells;
 * stepPoolParticle is handed the same array and adds to one cell's velocity when a particle lands,
 * which later water steps spread. Spawns and splashes draw from one shared random state, so the
 * tests set that state, replay the same draws and expect exact values. poolView depends only on
 * the time and the event's length.
 */
#include "scenes/ripple_pool_simulation.h"

#include "support/random_draws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Demo::PoolCell;
using Demo::PoolParticle;

constexpr int grid = Demo::poolGridSize;

// A pool of default cells, stored row by row: column c of row r is at c + r * width. The cast
// comes before the product, so the product is formed in size_t.
std::vector<PoolCell> stillWater(int width = grid, int height = grid) {
    return std::vector<PoolCell>(static_cast<size_t>(width) * height);
}

// Compared exactly, because normalising (0, 2048, 0) gives 1 with no rounding.
void expectUp(const Demo::Vec3& n) {
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_EQ(n.z, 0.0f);
}

}  // namespace

TEST(PoolWater, StillWaterStaysStillUntilTheStir) {
    for (float t : {0.0f, 10.0f, 29.0f, 29.09f}) {
        SCOPED_TRACE(t);
        std::vector<PoolCell> cells = stillWater();
        for (int step = 0; step < 3; ++step) Demo::stepPoolWater(cells.data(), grid, grid, t);
        for (const PoolCell& cell : cells) {
            ASSERT_EQ(cell.height, 0.0f);
            ASSERT_EQ(cell.velocity, 0.0f);
            expectUp(cell.normal);  // interior: (0, 2048, 0) normalised; border: as it starts
        }
    }
}

TEST(PoolWater, StirStartsJustAfterItsTime) {
    // The next float above 29.09, the smallest step that shows the comparison is strict; the test
    // before uses 29.09 itself and finds no stir.
    const float t = std::nextafter(29.09f, 100.0f);
    // At this time the centre works out as column 109, row 139. The swing of 80 around 100 keeps
    // it between 20 and 180, so the 3 x 3 block stays clear of the border.
    const int c0 = static_cast<int>(std::trunc(80.0 * std::sin(1.4 * t) + 100.0));
    const int r0 = static_cast<int>(std::trunc(80.0 * std::cos(0.9 * t) + 100.0));
    std::vector<PoolCell> cells = stillWater();
    Demo::stepPoolWater(cells.data(), grid, grid, t);
    for (int r = 0; r < grid; ++r) {
        for (int c = 0; c < grid; ++c) {
            const PoolCell& cell = cells[c + r * grid];
            const bool stirred = std::abs(c - c0) <= 1 && std::abs(r - r0) <= 1;
            // The stir lands on still water, so the velocity pass adds nothing to it.
            ASSERT_EQ(cell.height, stirred ? -1200.0f : 0.0f) << c << "," << r;
            // The height drops by the full 1200 first and the damping follows, leaving a velocity
            // of 1182.
            ASSERT_EQ(cell.velocity, stirred ? 1200.0f * 0.985f : 0.0f) << c << "," << r;
        }
    }
}

// One raised cell in the middle of a 5 x 5 pool (3 x 3 interior), worked through by hand.
TEST(PoolWater, OneStepOfASingleBump) {
    const int n = 5;
    std::vector<PoolCell> cells = stillWater(n, n);
    auto at = [&](int c, int r) -> PoolCell& { return cells[c + r * n]; };
    at(2, 2).height = 1.0f;
    Demo::stepPoolWater(cells.data(), n, n, 0.0f);

    // Velocity pass with the old heights: the bump's own cell gets 1/7, its edge neighbours
    // -0.04 * 4 / 7, its corner neighbours -0.04 / 7. The height pass subtracts them.
    const double centre = 1.0 / 7, edge = -0.16 / 7, corner = -0.04 / 7;
    // The nine velocities add up to 0.2 / 7, not 0, so a step does not keep the total height: here
    // it falls from 1 to about 0.971.
    const double velocity[3][3] = {{corner, edge, corner}, {edge, centre, edge}, {corner, edge, corner}};
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            SCOPED_TRACE(testing::Message() << "cell " << c << "," << r);
            const bool interior = c >= 1 && c <= 3 && r >= 1 && r <= 3;
            // Border cells are read as neighbours but not updated, so they keep height 0 and
            // velocity 0.
            const double v = interior ? velocity[r - 1][c - 1] : 0.0;
            // The height takes the velocity before damping: the bump goes from 1 to 1 - 1 / 7,
            // about 0.857.
            const double h = (c == 2 && r == 2 ? 1.0 : 0.0) - v;
            EXPECT_NEAR(at(c, r).height, h, 1e-7);
            EXPECT_NEAR(at(c, r).velocity, v * 0.985, 1e-7);
            if (!interior) expectUp(at(c, r).normal);
        }
    }

    // Normals are taken in place: left and lower neighbours already moved, right and upper not.
    auto unit = [](double x, double z) {
        // x is the right neighbour minus the left, z the upper minus the lower. Against 2048 a
        // height difference of 1 tilts the normal by only about 0.0005.
        const double length = std::sqrt(x * x + 2048.0 * 2048.0 + z * z);
        return Demo::Vec3{float(x / length), float(2048.0 / length), float(z / length)};
    };
    const double hEdge = -edge, hCorner = -corner, hCentre = 1.0 - centre;
    const struct {
        int c, r;
        Demo::Vec3 normal;
    } normals[] = {
        {1, 2, unit(1.0 - 0.0, 0.0 - hCorner)},      // right: old bump; lower (1,1): new
        {2, 2, unit(0.0 - hEdge, 0.0 - hEdge)},      // right and upper still 0
        {3, 2, unit(0.0 - hCentre, 0.0 - hCorner)},  // left: the bump's new height
        {2, 1, unit(0.0 - hCorner, 1.0 - 0.0)},      // upper: old bump
        {2, 3, unit(0.0 - hCorner, 0.0 - hCentre)},  // lower: the bump's new height
    };
    // The tolerance has to stay this tight: the smallest height involved, a corner's 0.04 / 7,
    // changes a normal by only about 0.0000028, and that is what tells a moved neighbour from an
    // unmoved one.
    for (const auto& expected : normals) {
        SCOPED_TRACE(testing::Message() << "normal " << expected.c << "," << expected.r);
        const Demo::Vec3 got = at(expected.c, expected.r).normal;
        EXPECT_NEAR(got.x, expected.normal.x, 1e-7);
        EXPECT_NEAR(got.y, expected.normal.y, 1e-7);
        EXPECT_NEAR(got.z, expected.normal.z, 1e-7);
    }
}

// The damping of 0.985 per step wears a splash down; nothing grows without bound.
TEST(PoolWater, ASplashDiesAway) {
    std::vector<PoolCell> cells = stillWater();
    // As strong as a particle's kick, 1000 + 2300 * draw, for a draw of 1.
    cells[100 + 100 * grid].velocity = 3300.0f;
    auto highest = [&] {
        float most = 0.0f;
        for (const PoolCell& cell : cells) {
            EXPECT_TRUE(std::isfinite(cell.height));
            most = std::max(most, std::fabs(cell.height));
        }
        return most;
    };
    float early = 0.0f;
    // The splash starts as velocity with every height at 0, so some steps must pass before there
    // is a height to compare with. Time 1 is before the stir, so nothing adds to the water
    // meanwhile.
    for (int step = 0; step < 20; ++step) Demo::stepPoolWater(cells.data(), grid, grid, 1.0f);
    early = highest();
    for (int step = 0; step < 600; ++step) Demo::stepPoolWater(cells.data(), grid, grid, 1.0f);
    EXPECT_GT(early, 0.0f);
    EXPECT_LT(highest(), early * 0.01f);
}

TEST(PoolParticles, SpawnDrawsSevenValuesInOrder) {
    for (float spread : {Demo::poolInitialSpread, Demo::poolRespawnSpread}) {
        const uint32_t start = 987654321u;
        const std::vector<float> r = testsupport::replay(start, 7, Demo::randomSigned);
        // Set after the replay, so the spawn starts from the same state as the predicted draws.
        Demo::setRandomState(start);
        PoolParticle p;
        Demo::spawnPoolParticle(p, spread);
        EXPECT_EQ(testsupport::drawsBetween(start, Demo::randomState()), 7);
        EXPECT_EQ(p.position.x, r[0]);
        // The height is centred on 200: a draw of -0.5 gives 150.
        EXPECT_EQ(p.position.y, 100.0f * r[1] + 200.0f);
        EXPECT_EQ(p.position.z, r[2]);
        EXPECT_EQ(p.velocity.x, spread * r[3]);
        EXPECT_EQ(p.velocity.y, 50.0f * r[4]);
        EXPECT_EQ(p.velocity.z, spread * r[5]);
        EXPECT_EQ(p.spare, r[6]);
        // The whole trail is set to the new position, so a respawned particle drags no line from
        // the place where it fell.
        for (const Demo::Vec3& point : p.trail) {
            EXPECT_EQ(point.x, p.position.x);
            EXPECT_EQ(point.y, p.position.y);
            EXPECT_EQ(point.z, p.position.z);
        }
    }
}

TEST(PoolParticles, FlightStepByHand) {
    PoolParticle p;
    p.position = {3.0f, 4.0f, 0.0f};  // length 5, so k = 1/7
    p.velocity = {1.0f, 2.0f, 3.0f};
    // Each trail point holds its own index, so a shift by one place can be read off directly.
    for (int n = 0; n < Demo::poolTrailLength; ++n) p.trail[n] = {float(n), 0.0f, 0.0f};
    std::vector<PoolCell> cells = stillWater();
    const uint32_t start = Demo::randomState();
    Demo::stepPoolParticle(p, cells.data(), grid, grid, 10.0f);  // gravity 0.1 * 10 = 1

    // Plain flight must draw nothing, or it would shift the random values of every later spawn.
    EXPECT_EQ(testsupport::drawsBetween(start, Demo::randomState()), 0);
    const double pull = 0.8 / 7;
    // The pull towards the origin and gravity are both applied before the damping of 0.97, and the
    // position then moves by 0.01 of the damped velocity: vx is (1 - 0.343) * 0.97 = 0.637, so x
    // becomes about 3.0064.
    const double vx = (1 - pull * 3) * 0.97, vy = (2 - pull * 4 - 1) * 0.97, vz = 3 * 0.97;
    EXPECT_NEAR(p.velocity.x, vx, 1e-6);
    EXPECT_NEAR(p.velocity.y, vy, 1e-6);
    EXPECT_NEAR(p.velocity.z, vz, 1e-6);
    EXPECT_NEAR(p.position.x, 3 + 0.01 * vx, 1e-6);
    EXPECT_NEAR(p.position.y, 4 + 0.01 * vy, 1e-6);
    EXPECT_NEAR(p.position.z, 0.01 * vz, 1e-6);
    EXPECT_EQ(p.trail[0].x, p.position.x);
    EXPECT_EQ(p.trail[0].y, p.position.y);
    // The new position enters at the front, the older points move back one place and the last one
    // drops out.
    for (int n = 1; n < Demo::poolTrailLength; ++n) EXPECT_EQ(p.trail[n].x, float(n - 1)) << n;
}

// A particle below y = 0.1 kicks the cell found from its linear index (when that index is
// strictly between 0 and the cell count) and respawns high above the pool with spread 200.
TEST(PoolParticles, SplashKicksByLinearIndexAndRespawns) {
    const struct {
        const char* name;
        float x, y, z;
        int kicked;  // linear cell index, -1 for none
    } cases[] = {
        {"middle", 0.3f, 0.05f, 0.7f, 100 * grid + 100},
        {"first cell is never kicked", -100.0f, 0.05f, -100.0f, -1},
        {"second cell", -98.5f, 0.05f, -100.0f, 1},
        {"fraction dropped towards zero", -100.9f, 0.05f, 0.2f, 100 * grid + 0},
        {"past the right edge: next row", 100.5f, 0.05f, 0.2f, 101 * grid + 0},
        {"past the left edge: previous row", -101.5f, 0.05f, 0.2f, 99 * grid + 199},
        {"last cell", 99.5f, 0.05f, 99.5f, grid * grid - 1},
        {"one past the last cell", 100.5f, 0.05f, 99.5f, -1},
        {"far below the pool", -5.0f, -300.0f, -150.5f, -1},
        {"too far out for an index", 1e30f, 0.05f, 0.0f, -1},
        {"exactly at 0.1: no splash", 0.3f, 0.1f, 0.7f, -2},
    };
    // The expected index is trunc(x + 100) + trunc(z + 100) * 200. For x = 100.5 and z = 0.2 that
    // is 200 + 100 * 200 = 20200, column 0 of row 101: a column beyond the edge runs on into the
    // next row instead of being refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PoolCell> cells = stillWater();
        PoolParticle p;
        p.position = {c.x, c.y, c.z};
        p.velocity = {0.0f, 0.0f, 0.0f};
        const uint32_t start = 20240601u;
        Demo::setRandomState(start);
        // Time 0 makes gravity 0, leaving the pull as the only force on a particle that does not
        // splash.
        Demo::stepPoolParticle(p, cells.data(), grid, grid, 0.0f);
        const int draws = testsupport::drawsBetween(start, Demo::randomState());

        // The value -2 marks a particle that does not splash at all, unlike -1, which respawns
        // without kicking a cell.
        if (c.kicked == -2) {
            EXPECT_EQ(draws, 0);
            EXPECT_NEAR(p.position.y, 0.1f, 1e-3f);
            continue;
        }
        const bool kicks = c.kicked >= 0;
        // The kick's strength is drawn before the seven spawn values. A landing outside the grid
        // skips that draw, so the spawn then uses values 0 to 6 instead of 1 to 7.
        ASSERT_EQ(draws, kicks ? 8 : 7);
        const std::vector<float> r = testsupport::replay(start, 8, Demo::randomSigned);
        // Every cell is looked at, so a kick that also touched a neighbour or landed a row away
        // would fail.
        for (int i = 0; i < grid * grid; ++i) {
            const float want = i == c.kicked ? 1000.0f + 2300.0f * r[0] : 0.0f;
            ASSERT_EQ(cells[i].velocity, want) << "cell " << i;
        }
        const float* s = r.data() + (kicks ? 1 : 0);  // the seven spawn draws
        const Demo::Vec3 spawn{s[0], 100.0f * s[1] + 200.0f, s[2]};
        // No pull or damping shows in the new velocity, so the forces act before the respawn
        // within the step.
        EXPECT_EQ(p.velocity.x, 200.0f * s[3]);
        EXPECT_EQ(p.velocity.y, 50.0f * s[4]);
        EXPECT_EQ(p.velocity.z, 200.0f * s[5]);
        EXPECT_EQ(p.spare, s[6]);
        // The step still moves the particle after respawning it, by 0.01 of its new velocity; the
        // trail keeps the spawn point from its second place on.
        EXPECT_EQ(p.position.x, spawn.x + 0.01f * p.velocity.x);
        EXPECT_EQ(p.position.y, spawn.y + 0.01f * p.velocity.y);
        EXPECT_EQ(p.position.z, spawn.z + 0.01f * p.velocity.z);
        EXPECT_EQ(p.trail[0].y, p.position.y);
        for (int n = 1; n < Demo::poolTrailLength; ++n) EXPECT_EQ(p.trail[n].y, spawn.y) << n;
    }
}

TEST(PoolView, CameraAndSizesOverAnEvent) {
    const float d = 40.0f;
    const struct {
        float t;
        double fadeIn, fadeOut, lookAtY;
    } cases[] = {
        {0.0f, 6.0, 0.0, 110.0},
        {3.0f, 3.0, 0.0, 110.0 - 110.0 * std::sin(3.1415 * 3.0 / 60.0)},
        {30.0f, 0.0, 0.0, 110.0 - 110.0 * std::sin(3.1415 / 2)},  // 0.75 d: looks at the origin
        {37.0f, 0.0, 0.0, 110.0 - 110.0 * std::sin(3.1415 * 37.0 / 60.0)},
        {40.0f, 0.0, 15.0, 110.0 - 110.0 * std::sin(3.1415 * 40.0 / 60.0)},
    };
    // With d = 40 the fade-in falls from 6 to 0 over the first six seconds, and the fade-out is
    // still 0 at 37 and 15 at the end. The height looked at sinks from 110 to about 0 at t = 30,
    // then rises again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const Demo::PoolView view = Demo::poolView(c.t, d);
        EXPECT_NEAR(view.fadeIn, c.fadeIn, 1e-5);
        EXPECT_NEAR(view.fadeOut, c.fadeOut, 1e-5);
        // The added 0.01 keeps the size above zero between the two fades.
        EXPECT_NEAR(view.headSize, c.fadeIn + c.fadeOut + 0.01, 1e-5);
        EXPECT_NEAR(view.lookAtY, c.lookAtY, 1e-4);
        // The turn speeds up in the fade-out: at t = 40 it is 0.3 * 15 * 15 + 7 * 40 = 347.5
        // degrees.
        EXPECT_NEAR(view.turnDegrees, 0.3 * c.fadeOut * c.fadeOut + 7.0 * c.t, 1e-4);
    }
}
