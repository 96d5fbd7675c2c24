/*
 * Checks the fur sphere's arithmetic on four plain vertices, without drawing. Scene time and music
 * level give a wave, deformFurSphere writes the rest positions moved by that wave into a separate
 * array, and offsetFurShell then pushes that same array outwards shell by shell. The shells
 * therefore need a freshly deformed array and have to run in rising order from 0, while the rest
 * arrays are only read.
 */
#include "scenes/fur_sphere_simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A few rest vertices with unit normals, as part 0 of the sphere would give them.
struct RestSphere {
    // The first two normals each follow one axis and the last two mix axes. The third normal does
    // not point along its position (its z is 0, the position's is -9), so moving along the
    // position instead would show.
    std::vector<float> positions{0, 0, 40, 30, 0, 0, -12, 16, -9, 5, -5, 5};
    std::vector<float> normals{0, 0, 1, 1, 0, 0, -0.6f, 0.8f, 0, 0.57735027f, -0.57735027f, 0.57735027f};
    std::vector<float> texCoords{0.1f, 0.2f, 0.5f, 0.5f, 1.0f, 0.0f, 0.25f, 0.75f};
    int count() const { return static_cast<int>(positions.size() / 3); }
};

// The deformation written out in double precision.
double expectedDisplacement(double t, double sync1, const float* n) {
    // The music counts only above 1 / 2.6, about 0.385: a level of 0.38 gives 0, 0.5 gives 0.3 and
    // 1 gives 1.6.
    const double k = std::max(0.0, 2.6 * sync1 - 1.0);
    const double a = 5.0 * std::sin(t) + 10.0 + k;
    const double f = std::sin(1.1 * t) + 3.0 + k;
    // Each normal component drives one sine. At t = 0 a zero component makes the product 0, so the
    // first three test vertices stay at rest and only the fourth moves, by about -9.6 along its
    // normal.
    return a * std::sin(t + f * n[2]) * std::sin(0.9 * t + f * n[1]) * std::sin(0.95 * t + f * n[0]);
}

}  // namespace

TEST(FurSphere, SceneTimeSkipsTwentySecondsAfterTheCut) {
    const struct {
        float local, scene;
    } cases[] = {{0.0f, 0.0f}, {7.0f, 7.0f}, {14.5f, 14.5f}, {14.51f, 34.51f}, {20.0f, 40.0f}};
    // The cut itself, 14.5, still belongs to the first part; just after it the scene time is
    // already past 34.5.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Demo::furSceneTime(c.local), c.scene) << c.local;
}

TEST(FurSphere, DeformationMovesRestPositionsAlongRestNormals) {
    const struct {
        float t, sync1;
    } cases[] = {
        {0.0f, 0.0f}, {1.3f, 0.0f}, {1.3f, 0.38f}, {1.3f, 0.5f}, {1.3f, 1.0f}, {34.5f, 0.2f}, {41.0f, 2.0f},
    };
    RestSphere rest;
    // Shared by all the cases without being cleared, as each call has to overwrite every vertex
    // from the rest pose.
    std::vector<float> positions(rest.positions.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "t " << c.t << " sync1 " << c.sync1);
        Demo::deformFurSphere(c.t, c.sync1, rest.positions.data(), rest.normals.data(), positions.data(),
                              rest.count());
        for (int i = 0; i < rest.count(); ++i) {
            const float* n = &rest.normals[3 * i];
            const double d = expectedDisplacement(c.t, c.sync1, n);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(positions[3 * i + axis], rest.positions[3 * i + axis] + d * n[axis], 1e-3)
                    << "vertex " << i << " axis " << axis;
        }
    }
}

TEST(FurSphere, MusicBelowThresholdAddsNothing) {
    for (float t : {0.5f, 3.0f, 36.0f}) {
        const Demo::FurWave silent = Demo::furWave(t, 0.0f);
        for (float sync1 : {0.1f, 0.25f, 0.38f}) {
            const Demo::FurWave quiet = Demo::furWave(t, sync1);
            // Exact equality is right here: below the threshold the music term is clamped to 0, so
            // it leaves no small remainder.
            EXPECT_EQ(quiet.amplitude, silent.amplitude);
            EXPECT_EQ(quiet.frequency, silent.frequency);
        }
        const Demo::FurWave loud = Demo::furWave(t, 0.5f);  // k = 2.6 * 0.5 - 1 = 0.3
        EXPECT_NEAR(loud.amplitude - silent.amplitude, 0.3f, 1e-5f);
        EXPECT_NEAR(loud.frequency - silent.frequency, 0.3f, 1e-5f);
    }
}

// With the music silent the deformed sphere at a time t depends on t alone: earlier frames,
// other times and the shell offsets of the fur pass leave no trace.
TEST(FurSphere, SilentDeformationIgnoresWhatCameBefore) {
    RestSphere rest;
    const std::vector<float> restPositions = rest.positions, restNormals = rest.normals;
    const int n = rest.count();
    const float t = 9.25f;

    std::vector<float> fresh(rest.positions.size());
    Demo::deformFurSphere(t, 0.0f, rest.positions.data(), rest.normals.data(), fresh.data(), n);

    // The filler 123 would show up in the result if the deformation read or added to its output
    // array.
    std::vector<float> used(rest.positions.size(), 123.0f);
    std::vector<float> texCoords(2 * n), furCoords(2 * n);
    for (float earlier : {0.0f, 4.0f, 40.0f}) {
        // A loud level, 2.6 * 0.9 - 1 = 1.34 above the threshold, so that anything kept between
        // calls would be large enough to notice.
        Demo::deformFurSphere(earlier, 0.9f, rest.positions.data(), rest.normals.data(), used.data(), n);
        for (int s = 0; s < Demo::furShellCount; ++s)
            Demo::offsetFurShell(s, earlier, rest.normals.data(), rest.texCoords.data(), used.data(),
                                 texCoords.data(), furCoords.data(), n);
    }
    Demo::deformFurSphere(t, 0.0f, rest.positions.data(), rest.normals.data(), used.data(), n);

    EXPECT_EQ(used, fresh);
    EXPECT_EQ(rest.positions, restPositions);
    EXPECT_EQ(rest.normals, restNormals);
}

TEST(FurSphere, ShellsStackAlongTheNormalsAndShiftTheirCoordinates) {
    RestSphere rest;
    const int n = rest.count();
    const float t = 2.0f;
    // Starts from the rest pose rather than a deformed one, so the shell offsets are the only
    // movement measured.
    std::vector<float> positions = rest.positions;
    std::vector<float> texCoords(2 * n, -1.0f), furCoords(2 * n, -1.0f);
    for (int s = 0; s < Demo::furShellCount; ++s) {
        Demo::offsetFurShell(s, t, rest.normals.data(), rest.texCoords.data(), positions.data(),
                             texCoords.data(), furCoords.data(), n);
        // Shell s adds 0.04 * s to what the earlier shells left, so the offsets sum up: shell 0
        // adds nothing and after shell 3 the total is 0.04 * 6 = 0.24.
        const double out = 0.04 * s * (s + 1) / 2.0;  // 4.2 after the last shell
        for (int v = 0; v < n; ++v) {
            SCOPED_TRACE(testing::Message() << "shell " << s << " vertex " << v);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(positions[3 * v + axis], rest.positions[3 * v + axis] + out * rest.normals[3 * v + axis],
                            1e-4);
            const float* t0 = &rest.texCoords[2 * v];
            // Unlike the positions, the coordinates are worked out anew from the rest ones for
            // each shell. The shift grows with s: shell 10 moves the first coordinate by 0.025 *
            // sin(2), about 0.023.
            EXPECT_NEAR(texCoords[2 * v], 1.4 * t0[0] + 0.0025 * s * std::sin(2.0), 1e-6);
            EXPECT_NEAR(texCoords[2 * v + 1], 1.4 * t0[1] + 0.0015 * s * std::sin(0.6), 1e-6);
            // The second set is only scaled and stays the same for every shell.
            EXPECT_FLOAT_EQ(furCoords[2 * v], 4.4f * t0[0]);
            EXPECT_FLOAT_EQ(furCoords[2 * v + 1], 4.4f * t0[1]);
        }
    }
}
