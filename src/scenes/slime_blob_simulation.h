// The slime paint scene's CPU work, kept apart from its drawing so it runs without a GL
// context: the soft-body blob that follows a moving target with a per-vertex lag, and the
// random numbers of the brush strokes.
#pragma once

#include "base/vec3.h"
#include "base/random.h"

#include <vector>

namespace Demo {

// The soft-body blob over two vertex arrays it does not own: the rest positions it reads and
// the positions it rewrites (3 floats per vertex, tightly packed), which attachSlimeBlob sets.
// The scene keeps them in part 0 of two loads of the blob mesh.
struct SlimeBlob {
    int vertexCount = 0;
    const float* restPositions = nullptr;  // never changed
    float* positions = nullptr;            // rewritten by every step
    std::vector<Vec3> offsets;             // per-vertex lagging translation
    std::vector<Vec3> angles;              // per-vertex lagging rotation about x, y, z, radians
    std::vector<float> rates;              // per-vertex follow rate, see slimeFollowRate
};

constexpr int slimeStrokeCount = 5000;

// 0.4 / sqrt(|p|): vertices near the mesh origin follow their targets closely, far ones lag.
// A vertex at the origin (or so near it that the rate is not finite) gets 0.4, the rate at
// distance 1.
float slimeFollowRate(float x, float y, float z);

// Points the blob at its vertex arrays and starts it unmoved: offsets and angles 0, rates from
// the rest positions. vertexCount must not exceed either array; a null array or a count below
// 1 gives a blob with no vertices, which the step leaves alone.
void attachSlimeBlob(SlimeBlob& blob, int vertexCount, const float* restPositions, float* positions);

// Where the blob is pulled at local time t: position and rotation angles (radians).
struct SlimeTargets {
    Vec3 position;
    Vec3 angles;
};
SlimeTargets slimeTargets(float t);

// One step at local time t over frameTime dt. Per vertex: offset += (target - offset) rate dt 30,
// angles += (target - angles) rate dt 15, position = rotateZ(rotateY(rotateX(rest))) + offset.
// Nothing clamps the follow factor: above 1 a vertex overshoots, above 2 its error grows.
// The caller recomputes the mesh's normals afterwards.
void stepSlimeBlob(SlimeBlob& blob, float t, float dt);

// The fixed stroke positions: per point x = randomSigned, then y = randomSigned, then z = 0.
// `points` holds 3 floats per point.
void fillSlimeStrokePoints(float* points, int count);

// A stroke's half-size for this frame, 0.1 r1 r2 r3 from three randomUnit draws: in [0, 0.1].
float slimeStrokeHalfSize();

}  // namespace Demo
