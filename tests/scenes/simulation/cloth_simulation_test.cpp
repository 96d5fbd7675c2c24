/*
 * Follows the cloth from its starting grid to its rest on the floor. The first tests look at
 * single parts by hand: the springs and quads the constructor lays out, one step of a lone spring,
 * one bounce. The later ones run whole frames through advanceClothFrame, which takes the motion
 * time and the two upper corner positions, and compare the outcome with the untouched cloth or
 * with the floor.
 */
#include "scenes/cloth_simulation.h"

#include <gtest/gtest.h>

#include <cmath>

using Demo::Cloth;
using Demo::Vec3;

TEST(Cloth, ConstructionBuildsParticlesSpringsAndQuads) {
    const struct {
        int w, h, particles, springs, quads;
    } cases[] = {{20, 15, 300, 1590, 266}, {4, 3, 12, 30, 6}, {1, 1, 1, 0, 0}};
    // Springs link particles 1, 2 and 3 apart along rows and columns. For 20 x 15 that is (19 + 18
    // + 17) * 15 = 810 across and (14 + 13 + 12) * 20 = 780 up, 1590 in all.
    for (const auto& c : cases) {
        const Cloth cloth(c.w, c.h);
        EXPECT_EQ(static_cast<int>(cloth.positions.size()), c.particles);
        EXPECT_EQ(cloth.springCount, c.springs) << c.w << "x" << c.h;
        EXPECT_LE(cloth.springCount, static_cast<int>(cloth.springs.size()));
        EXPECT_EQ(cloth.quadIndexCount, 4 * c.quads);
    }
    const Cloth cloth(20, 15);
    const struct {
        int a, b;
        float rest;
    } firstSprings[] = {{0, 1, 1}, {0, 20, 1}, {0, 2, 2}, {0, 40, 2}, {0, 3, 3}, {0, 60, 3}, {20, 21, 1}};
    // The order is fixed too: across and up for each distance in turn. The seventh spring starts
    // at particle 20, not 1, so the particles are visited up a column first.
    for (int s = 0; s < 7; ++s) {
        EXPECT_EQ(cloth.springs[s].a, firstSprings[s].a) << s;
        EXPECT_EQ(cloth.springs[s].b, firstSprings[s].b) << s;
        EXPECT_EQ(cloth.springs[s].restLength, firstSprings[s].rest) << s;
    }
    EXPECT_EQ((std::vector<int>(cloth.quads.begin(), cloth.quads.begin() + 4)), (std::vector<int>{0, 1, 21, 20}));
    // Particles lie at column + row * 20, so this is the last one, 299. Its height is row 14 plus
    // the 4 units at which the lowest row hangs.
    const Vec3& topRight = cloth.positions[19 + 14 * 20];
    EXPECT_EQ(topRight.x, 19.0f);
    EXPECT_EQ(topRight.y, 18.0f);
    EXPECT_EQ(topRight.z, 0.0f);
    EXPECT_EQ(cloth.texCoords[2 * 0 + 1], 1.0f);
    EXPECT_EQ(cloth.texCoords[2 * 299], 0.95f);
    EXPECT_FLOAT_EQ(cloth.texCoords[2 * 299 + 1], 1.0f / 15.0f);
}

TEST(Cloth, StepPullsAlongTheUnnormalisedDifferenceThenDamps) {
    Cloth cloth(2, 1);  // one spring, rest length 1, between (0, 4, 0) and (1, 4, 0)
    ASSERT_EQ(cloth.springCount, 1);
    cloth.positions[1].x = 3.0f;  // stretched to 3: f = 0.2 * (3 - 1) = 0.4; pull 0.4 * 3
    cloth.step(0.2f);
    EXPECT_FLOAT_EQ(cloth.springs[0].force, 0.4f);
    EXPECT_FLOAT_EQ(cloth.positions[0].x, 0.24f);
    EXPECT_FLOAT_EQ(cloth.positions[1].x, 2.76f);
    // The pull gives each end a speed of 1.2, which moves it by 0.2 * 1.2 = 0.24; the damping
    // comes last and leaves 0.8 of the speed, 0.96.
    EXPECT_FLOAT_EQ(cloth.velocities[0].x, 0.96f);
    EXPECT_FLOAT_EQ(cloth.velocities[1].x, -0.96f);
    EXPECT_EQ(cloth.positions[0].y, 4.0f);
}

TEST(Cloth, FloorBouncesOnlyParticlesBelowIt) {
    Cloth cloth(2, 1);
    cloth.positions[0].y = -0.5f;
    cloth.velocities[0].y = -1.0f;
    // The second particle falls just as fast but is at height 4, so position and not speed decides
    // who bounces.
    cloth.velocities[1].y = -1.0f;
    cloth.collideFloor(0.0f);
    EXPECT_FLOAT_EQ(cloth.positions[0].y, 0.01f);
    EXPECT_FLOAT_EQ(cloth.velocities[0].y, 0.2f);
    EXPECT_EQ(cloth.positions[1].y, 4.0f);
    EXPECT_EQ(cloth.velocities[1].y, -1.0f);
}

TEST(Cloth, StaysFlatAndStillUntil727Seconds) {
    Cloth cloth(20, 15);
    const Cloth rest(20, 15);
    // Copies, taken before any frame moves the cloth, because every frame is given the corners'
    // starting places.
    const Vec3 topLeft = cloth.positions[14 * 20], topRight = cloth.positions[19 + 14 * 20];
    for (float t : {0.0f, 1.0f, 5.0f, 7.0f, 7.27f}) {
        EXPECT_EQ(Demo::clothMotionTime(t), 0.0f) << t;
        Demo::advanceClothFrame(cloth, Demo::clothMotionTime(t), topLeft, topRight);
    }
    for (size_t n = 0; n < cloth.positions.size(); ++n) {
        EXPECT_EQ(cloth.positions[n].x, rest.positions[n].x);
        EXPECT_EQ(cloth.positions[n].y, rest.positions[n].y);
        EXPECT_EQ(cloth.positions[n].z, 0.0f);
        EXPECT_EQ(cloth.normals[n].z, 1.0f) << "flat rest normal";
    }
    EXPECT_GT(Demo::clothMotionTime(7.3f), 0.0f);
}

// Sixty frames a second from the start of the motion to well past the release at u = 8.
TEST(Cloth, FallsOntoTheFloorAndSettlesAfterTheRelease) {
    Cloth cloth(20, 15);
    // The frame time goes in directly as u, without clothMotionTime, so the 1200 frames reach u =
    // 20, twelve seconds past the release.
    const Vec3 topLeft = cloth.positions[14 * 20], topRight = cloth.positions[19 + 14 * 20];
    for (int frame = 1; frame <= 60 * 20; ++frame)
        Demo::advanceClothFrame(cloth, frame / 60.0f, topLeft, topRight);
    float highest = -1e9f;
    for (size_t n = 0; n < cloth.positions.size(); ++n) {
        const Vec3& p = cloth.positions[n];
        // std::max keeps its first argument when the second is NaN, so without this check a broken
        // particle could slip past the highest value.
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << n;
        EXPECT_GE(p.y, 0.0f) << n;
        highest = std::max(highest, p.y);
        const Vec3& nn = cloth.normals[n];
        EXPECT_NEAR(nn.x * nn.x + nn.y * nn.y + nn.z * nn.z, 1.0f, 1e-4f);
    }
    EXPECT_LT(highest, 1.0f) << "the whole cloth lies on the floor";
}
