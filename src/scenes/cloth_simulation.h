// The cloth of the cloth scene as plain data: a W x H grid of particles held together by
// structural springs, stepped once per rendered frame. Nothing here draws.
#pragma once

#include "base/vec3.h"

#include <vector>

namespace Demo {

struct ClothSpring {
    int a;
    int b;
    float restLength;
    // The last force factor step computed for this spring; kept for inspection only.
    float force;
};

// Particle (i, j), column i and row j, has index i + j*W.
class Cloth {
public:
    // Particles at (i, j + 4, 0) at rest; texture coordinates (i / W, 1 - j / H); springs of rest
    // length 1, 2 and 3 along rows and columns (no diagonals); one quad per grid square.
    Cloth(int columns, int rows);

    void addVelocity(float dx, float dy, float dz);
    // Springs pull both ends along the unnormalised difference, then positions move by
    // k * velocity and velocities keep 0.8 of themselves.
    void step(float k);
    // Every particle below y = y0 is put just above it with its vertical speed reversed and cut
    // to a fifth.
    void collideFloor(float y0);
    // Per-particle sum of the unnormalised normals of its quads, made unit length.
    void computeNormals();

    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<float> texCoords;  // u, v per particle
    std::vector<Vec3> velocities;
    std::vector<ClothSpring> springs;  // room for 6 * W * H
    int springCount = 0;
    std::vector<int> quads;  // four particle indices per quad
    int quadIndexCount = 0;
    int columns = 0;
    int rows = 0;
};

// The cloth scene's clock: motion time u = t - 7.27 once t passes 7.27 seconds, else 0.
constexpr float clothStillTime = 7.27f;
float clothMotionTime(float localTime);

// One frame of the cloth scene's simulation for motion time u: while 0 < u < 8 the top corners
// ride their paths from their rest positions; for u != 0 gravity and one step(0.2); then, every
// frame, the floor at y = 0 and the normals. Needs the 20 x 15 cloth the scene builds.
void advanceClothFrame(Cloth& cloth, float u, const Vec3& restTopLeft, const Vec3& restTopRight);

}  // namespace Demo
