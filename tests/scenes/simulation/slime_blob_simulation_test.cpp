/*
 * Checks the lagging motion of the blob's vertices and the random stroke data against values
 * worked out separately in the tests. Attaching gives a vertex a follow rate from its distance to
 * the origin and zero offset and angles. Each step then moves offset and angles part of the way to
 * the targets for time t and writes the turned, shifted rest position to the output array. The
 * stroke tests seed the shared random state and compare the results with a replay of the same
 * draws, so the number and order of draws matter.
 */
#include "scenes/slime_blob_simulation.h"

#include "support/random_draws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A blob over hand-made rest positions; `positions` stands in for the moved mesh part.
struct Blob {
    // Must stay declared before `positions`, whose size is read from it during construction.
    // Neither vector may be resized after attaching, since steps write through the pointer handed
    // over then.
    std::vector<float> rest;
    std::vector<float> positions;
    Demo::SlimeBlob blob;
    explicit Blob(std::vector<float> restPositions) : rest(std::move(restPositions)), positions(rest.size()) {
        Demo::attachSlimeBlob(blob, static_cast<int>(rest.size() / 3), rest.data(), positions.data());
    }
};

}  // namespace

TEST(SlimeBlob, FollowRateFallsWithTheSquareRootOfDistance) {
    const struct {
        const char* name;
        float x, y, z, rate;
    } cases[] = {
        {"unit distance", 1, 0, 0, 0.4f},
        {"distance 4", 4, 0, 0, 0.2f},
        {"distance 16", 16, 0, 0, 0.1f},
        {"distance 25", 3, 4, 0, 0.4f / std::sqrt(5.0f)},
        {"distance 81", 0, -81, 0, 0.4f / 9},
        {"distance 1/16", 0, 0, 0.0625f, 1.6f},
        {"origin: the rate at distance 1", 0, 0, 0, 0.4f},
        {"so close the length underflows", 1e-30f, 0, 0, 0.4f},
    };
    // The rate is 0.4 / sqrt(distance), so 16 gives 0.4 / 4 = 0.1 and 1/16 gives 0.4 / 0.25 = 1.6.
    // Squaring 1e-30 gives 1e-60, which a float rounds to 0, so that point must take the same
    // fallback as the origin.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Demo::slimeFollowRate(c.x, c.y, c.z), c.rate) << c.name;
}

TEST(SlimeBlob, AttachStartsUnmoved) {
    Blob b({0, 0, 0, 4, 0, 0});
    ASSERT_EQ(b.blob.vertexCount, 2);
    // The sizes are asserted because the loop below indexes both vectors.
    ASSERT_EQ(b.blob.offsets.size(), 2u);
    ASSERT_EQ(b.blob.angles.size(), 2u);
    EXPECT_EQ(b.blob.rates, (std::vector<float>{0.4f, 0.2f}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(b.blob.offsets[i].x, 0.0f);
        EXPECT_EQ(b.blob.angles[i].z, 0.0f);
    }
    Demo::SlimeBlob empty;
    // Null arrays override the count of 5: the blob ends up with no vertices.
    Demo::attachSlimeBlob(empty, 5, nullptr, nullptr);
    EXPECT_EQ(empty.vertexCount, 0);
    Demo::stepSlimeBlob(empty, 1.0f, 0.02f);  // nothing to move, nothing touched
}

TEST(SlimeBlob, TargetsFollowTheirCurves) {
    for (float t : {0.0f, 0.5f, 2.0f, 17.3f}) {
        SCOPED_TRACE(t);
        const Demo::SlimeTargets target = Demo::slimeTargets(t);
        const double td = t;
        // The wider tolerance allows for float spacing: at t = 17.3 x is near 4844, where
        // neighbouring floats lie about 0.0005 apart.
        EXPECT_NEAR(target.position.x, 280 * td + 20 * std::sin(0.98 * td), 2e-3);
        EXPECT_NEAR(target.position.y, 160 * std::fabs(std::sin(0.75 * td)) - 80, 1e-4);
        EXPECT_NEAR(target.position.z, 125 * std::fabs(std::sin(0.83 * td)) - 72.5, 1e-4);
        EXPECT_NEAR(target.angles.x, 5 * std::fabs(std::sin(0.18 * td)), 1e-5);
        EXPECT_NEAR(target.angles.y, 5 * std::fabs(std::sin(0.28 * td)), 1e-5);
        // Without the absolute value this angle swings both ways, from -6 to 6, while x and y stay
        // between 0 and 5.
        EXPECT_NEAR(target.angles.z, 6 * std::sin(0.48 * td), 1e-5);
    }
    const Demo::SlimeTargets start = Demo::slimeTargets(0.0f);
    EXPECT_EQ(start.position.y, -80.0f);
    EXPECT_EQ(start.position.z, -72.5f);
}

// At t = 0 the position target is (0, -80, -72.5) and the angle target 0. With the follow
// factor f = rate * dt * 30 the offset's error shrinks by (1 - f) per step: below 1 the vertex
// approaches, at 1 it lands, above 1 it overshoots, above 2 the error grows.
TEST(SlimeBlob, FollowFactorAboveOneOvershoots) {
    const struct {
        float dt;  // rate 0.4, so f = 12 dt
        double factor;
        bool overshoots, errorGrows;
    } cases[] = {
        {1.0f / 24, 0.5, false, false},
        {1.0f / 12, 1.0, false, false},
        {0.125f, 1.5, true, false},
        {0.2f, 2.4, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        Blob b({1, 0, 0});
        // Time stays at 0 for both steps, so the target is fixed and only the follow factor shapes
        // the result.
        Demo::stepSlimeBlob(b.blob, 0.0f, c.dt);
        const double first = b.blob.offsets[0].y;
        Demo::stepSlimeBlob(b.blob, 0.0f, c.dt);
        const double second = b.blob.offsets[0].y;
        EXPECT_NEAR(first, -80 * c.factor, 1e-3);
        // Two steps leave (1 - f) squared of the error. With f = 1.5 the offset goes to -120, then
        // -60; with f = 2.4 it goes to -192, then 76.8, so the error grows from 112 to 156.8.
        EXPECT_NEAR(second, -80 * (1 - (1 - c.factor) * (1 - c.factor)), 1e-3);
        // One factor drives both axes, so their ratio stays that of the targets. A case with f = 2
        // would bring the second offset back to 0 and break this division.
        EXPECT_NEAR(b.blob.offsets[0].z / b.blob.offsets[0].y, 72.5 / 80, 1e-6);
        EXPECT_EQ(b.blob.offsets[0].x, 0.0f);
        EXPECT_EQ(first < -80.0 - 1e-3, c.overshoots);
        // The margin keeps rounding from counting as growth at f = 1, where both errors are about
        // 0.
        EXPECT_EQ(std::fabs(second + 80) > std::fabs(first + 80) + 1e-3, c.errorGrows);
        // No rotation yet: the vertex is its rest position carried by the offset.
        EXPECT_FLOAT_EQ(b.positions[0], 1.0f);
        EXPECT_FLOAT_EQ(b.positions[1], b.blob.offsets[0].y);
        EXPECT_FLOAT_EQ(b.positions[2], b.blob.offsets[0].z);
    }
}

// The rest position is turned about x, then y, then z, with the vertex's own lagging angles,
// and then carried by its offset.
TEST(SlimeBlob, RotatesRestPositionXThenYThenZ) {
    Blob b({1, 2, 3, -4, 0.5f, 2, 0, 0, 0});
    const float t = 3.0f;
    // Several steps let the angles build up from zero before the order of turns is tested.
    for (int step = 0; step < 3; ++step) Demo::stepSlimeBlob(b.blob, t, 1.0f / 60);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Demo::Vec3 a = b.blob.angles[i];
        // With angles near zero any order of turns would pass, so these checks keep the comparison
        // meaningful.
        EXPECT_GT(std::fabs(a.x), 0.01f);
        EXPECT_GT(std::fabs(a.z), 0.01f);
        double x = b.rest[3 * i], y = b.rest[3 * i + 1], z = b.rest[3 * i + 2];
        // New values go into temporaries because both results of a turn need the old coordinates.
        // A positive quarter turn here carries +y to +z.
        double nx = x, ny = y * std::cos(a.x) - z * std::sin(a.x), nz = y * std::sin(a.x) + z * std::cos(a.x);
        x = nx, y = ny, z = nz;
        nx = x * std::cos(a.y) - z * std::sin(a.y), nz = x * std::sin(a.y) + z * std::cos(a.y);
        x = nx, z = nz;
        // The sign is opposite to the x turn: a positive quarter turn carries +x to -y.
        nx = x * std::cos(a.z) + y * std::sin(a.z), ny = -x * std::sin(a.z) + y * std::cos(a.z);
        x = nx, y = ny;
        const Demo::Vec3 o = b.blob.offsets[i];
        EXPECT_NEAR(b.positions[3 * i] - o.x, x, 1e-4);
        EXPECT_NEAR(b.positions[3 * i + 1] - o.y, y, 1e-4);
        EXPECT_NEAR(b.positions[3 * i + 2] - o.z, z, 1e-4);
    }
}

// Angles follow at half the offsets' speed: dt * 15 instead of dt * 30.
TEST(SlimeBlob, AnglesFollowAtHalfSpeed) {
    Blob b({4, 0, 0});  // rate 0.4 / sqrt(4) = 0.2
    const float t = 4.0f, dt = 0.05f;
    Demo::stepSlimeBlob(b.blob, t, dt);
    const Demo::SlimeTargets target = Demo::slimeTargets(t);
    // One step from zero gives the target times the factor, here 0.2 * 0.05 * 15 = 0.15, against
    // 0.3 for the offset below.
    EXPECT_NEAR(b.blob.angles[0].x, target.angles.x * 0.2 * 0.05 * 15, 1e-6);
    EXPECT_NEAR(b.blob.angles[0].y, target.angles.y * 0.2 * 0.05 * 15, 1e-6);
    EXPECT_NEAR(b.blob.angles[0].z, target.angles.z * 0.2 * 0.05 * 15, 1e-6);
    EXPECT_NEAR(b.blob.offsets[0].x, target.position.x * 0.2 * 0.05 * 30, 1e-4);
}

TEST(SlimeBlob, VertexAtTheOriginStaysFinite) {
    // The first vertex has distance 0, where dividing by the root of the distance would give an
    // infinite rate.
    Blob b({0, 0, 0, 2, 0, 0});
    for (int frame = 0; frame < 2000; ++frame) Demo::stepSlimeBlob(b.blob, frame / 60.0f, 1.0f / 60);
    for (float v : b.positions) EXPECT_TRUE(std::isfinite(v));
}

TEST(SlimeStrokes, PointsDrawXThenYAndLieInTheSquare) {
    const int count = Demo::slimeStrokeCount;
    // The fill value 7 lies outside the square, so a coordinate left unwritten is noticed, z
    // included.
    std::vector<float> points(3 * count, 7.0f);
    const uint32_t start = 4242u;
    const std::vector<float> r = testsupport::replay(start, 2 * count, Demo::randomSigned);
    Demo::setRandomState(start);
    Demo::fillSlimeStrokePoints(points.data(), count);
    EXPECT_EQ(testsupport::drawsBetween(start, Demo::randomState()), 2 * count);
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(points[3 * i], r[2 * i]);
        ASSERT_EQ(points[3 * i + 1], r[2 * i + 1]);
        ASSERT_EQ(points[3 * i + 2], 0.0f);
        ASSERT_GE(points[3 * i], -1.0f);
        ASSERT_LE(points[3 * i + 1], 1.0f);
    }
}

TEST(SlimeStrokes, HalfSizeIsATenthOfThreeDrawsAndStaysInRange) {
    const uint32_t start = 99u;
    Demo::setRandomState(start);
    float smallest = 1.0f, largest = 0.0f;
    for (int stroke = 0; stroke < 20000; ++stroke) {
        const uint32_t before = Demo::randomState();
        // The state is not set again after the replay, so the count of 3 below also relies on the
        // replay leaving it unchanged.
        const std::vector<float> r = testsupport::replay(before, 3, Demo::randomUnit);
        const float h = Demo::slimeStrokeHalfSize();
        ASSERT_EQ(testsupport::drawsBetween(before, Demo::randomState()), 3);
        // Exact equality holds only for this order of multiplication; regrouping the factors could
        // change the last bit.
        ASSERT_EQ(h, 0.1f * r[0] * r[1] * r[2]);
        smallest = std::min(smallest, h);
        largest = std::max(largest, h);
    }
    EXPECT_GE(smallest, 0.0f);
    EXPECT_LE(largest, 0.1f);
    EXPECT_GT(largest, 0.05f);  // the sizes do spread over the range
}
