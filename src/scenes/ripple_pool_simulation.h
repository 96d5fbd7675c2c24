// The ripple pool's water and particles as plain data with steps that need no GL context. The
// scene's update runs one water step per frame; its render runs one particle step per frame
// and then draws what these records hold.
#pragma once

#include "base/vec3.h"
#include "base/random.h"

namespace Demo {

constexpr int poolParticleCount = 400;
constexpr int poolTrailLength = 15;
constexpr int poolGridSize = 200;           // both gridWidth and gridHeight
constexpr float poolInitialSpread = 100.0f;  // horizontal velocity spread of the first spawn
constexpr float poolRespawnSpread = 200.0f;  // and of every respawn after a splash
constexpr float poolStirStart = 29.09f;      // the stir runs only when localTime is above this

// 52 floats. A step moves a particle by 0.01 * velocity.
struct PoolParticle {
    Vec3 position;
    Vec3 trail[poolTrailLength];  // the last 15 positions, trail[0] the newest
    Vec3 velocity;
    float spare = 0.0f;  // takes one draw at every spawn so the draw order stays; never read
};
static_assert(sizeof(PoolParticle) == 52 * sizeof(float), "PoolParticle is 52 packed floats");

// Cell (column c, row r) of a grid is at index c + r * gridWidth. Only interior cells are
// simulated; border cells keep height 0 and the upward normal they start with, which the
// water drawing uses for the outermost quads.
struct PoolCell {
    float height = 0.0f;
    float velocity = 0.0f;  // how far height falls in the next step
    Vec3 normal{0.0f, 1.0f, 0.0f};
};
static_assert(sizeof(PoolCell) == 5 * sizeof(float), "PoolCell is 5 packed floats");

// Seven draws from the shared generator, in this order: x, y = 100 r + 200, z,
// vx = spread r, vy = 50 r, vz = spread r, spare (each r a fresh randomSigned). The whole
// trail is set to the new position.
void spawnPoolParticle(PoolParticle& particle, float spread);

// One water step at localTime: the stir (only after 29.09 s), then the velocity pass over the
// interior with last step's heights, then the in-place height pass that also sets each interior
// cell's normal. Needs gridWidth * gridHeight cells. Draws no random numbers.
void stepPoolWater(PoolCell* cells, int gridWidth, int gridHeight, float localTime);

// One step of one particle at localTime: pull towards the origin, gravity 0.1 * localTime and
// damping; below y = 0.1 a splash that kicks the cell under the particle (one draw, only when
// the cell's linear index lies strictly between 0 and the cell count) and a respawn with spread
// 200 (seven draws); then the move and the trail shift.
void stepPoolParticle(PoolParticle& particle, PoolCell* cells, int gridWidth, int gridHeight,
                      float localTime);

// stepPoolParticle on every particle in index order, as the scene does each frame.
void stepPoolParticles(PoolParticle* particles, int count, PoolCell* cells, int gridWidth,
                       int gridHeight, float localTime);

// The time-dependent terms of a frame's camera and particle sizes, for local time t of an
// event lasting `duration` seconds.
struct PoolView {
    float fadeIn = 0.0f;       // max(0, 6 - t)
    float fadeOut = 0.0f;      // max(0, 5 (t - duration + 3)): 0 until 3 s before the end
    float headSize = 0.0f;     // billboard half-size of each particle's head
    float lookAtY = 0.0f;      // camera target height: 110 - 110 sin(3.1415 t / (1.5 duration))
    float turnDegrees = 0.0f;  // turn about the y axis: 0.3 fadeOut^2 + 7 t
};
PoolView poolView(float t, float duration);

}  // namespace Demo
