/*
 * Moves a blob by letting each vertex chase a shared target at its own rate, which makes the shape
 * stretch and twist. Attaching fixes the rates and clears the lag; each step then updates the
 * lagging offsets and angles and rebuilds the positions from the rest shape. The stroke helpers
 * only draw random numbers.
 */
#include "scenes/slime_blob_simulation.h"

#include <cmath>

namespace Demo {

float slimeFollowRate(float x, float y, float z) {
    const float lengthSquared = x * x + y * y + z * z;
    // The inner root gives the distance, the outer one its root: a vertex 100 units out gets 0.4 /
    // 10 = 0.04.
    const float rate = 0.4f / std::sqrt(std::sqrt(lengthSquared));
    return std::isfinite(rate) ? rate : 0.4f;
}

void attachSlimeBlob(SlimeBlob& blob, int vertexCount, const float* restPositions, float* positions) {
    // Done before the sizes are set, so a negative count never reaches the vectors.
    if (vertexCount < 1 || restPositions == nullptr || positions == nullptr) vertexCount = 0;
    blob.vertexCount = vertexCount;
    blob.restPositions = restPositions;
    blob.positions = positions;
    blob.offsets.assign(vertexCount, Vec3{});
    blob.angles.assign(vertexCount, Vec3{});
    blob.rates.resize(vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        const float* p = restPositions + 3 * i;
        blob.rates[i] = slimeFollowRate(p[0], p[1], p[2]);
    }
}

SlimeTargets slimeTargets(float t) {
    SlimeTargets target;
    // The steady 280 units per second carries the blob along x while the sine sways it by 20
    // either way; y stays within -80 to 80 and z within -72.5 to 52.5.
    target.position.x = 280.0f * t + 20.0f * std::sin(0.98f * t);
    target.position.y = 160.0f * std::fabs(std::sin(0.75f * t)) - 80.0f;
    target.position.z = 125.0f * std::fabs(std::sin(0.83f * t)) - 72.5f;
    target.angles.x = 5.0f * std::fabs(std::sin(0.18f * t));
    target.angles.y = 5.0f * std::fabs(std::sin(0.28f * t));
    target.angles.z = 6.0f * std::sin(0.48f * t);
    return target;
}

void stepSlimeBlob(SlimeBlob& blob, float t, float dt) {
    const SlimeTargets target = slimeTargets(t);
    const Vec3& goal = target.position;
    const Vec3& turn = target.angles;
    for (int i = 0; i < blob.vertexCount; ++i) {
        const float rate = blob.rates[i];
        Vec3& offset = blob.offsets[i];
        // With rate 0.04 and dt = 1/60 the offset closes 2 % of its gap in a step, and the angles
        // below close 1 %.
        offset.x += (goal.x - offset.x) * rate * dt * 30.0f;
        offset.y += (goal.y - offset.y) * rate * dt * 30.0f;
        offset.z += (goal.z - offset.z) * rate * dt * 30.0f;
        Vec3& angle = blob.angles[i];
        angle.x += (turn.x - angle.x) * rate * dt * 15.0f;
        angle.y += (turn.y - angle.y) * rate * dt * 15.0f;
        angle.z += (turn.z - angle.z) * rate * dt * 15.0f;

        const float* rest = blob.restPositions + 3 * i;
        // Starts from the rest position, not the last result, so rounding errors do not build up
        // in the shape. The offset is added after the turns, which keeps them about the mesh
        // origin.
        Vec3 p = rotateX(rest[0], rest[1], rest[2], angle.x);
        p = rotateY(p.x, p.y, p.z, angle.y);
        p = rotateZ(p.x, p.y, p.z, angle.z);
        float* out = blob.positions + 3 * i;
        out[0] = p.x + offset.x;
        out[1] = p.y + offset.y;
        out[2] = p.z + offset.z;
    }
}

void fillSlimeStrokePoints(float* points, int count) {
    for (int i = 0; i < count; ++i) {
        points[3 * i] = randomSigned();
        points[3 * i + 1] = randomSigned();
        points[3 * i + 2] = 0.0f;
    }
}

float slimeStrokeHalfSize() {
    // One statement per draw: the order of the draws is part of the result.
    const float r1 = randomUnit();
    const float r2 = randomUnit();
    const float r3 = randomUnit();
    // The product favours thin strokes: three draws of 0.5 give 0.0125, an eighth of the upper
    // bound.
    return 0.1f * r1 * r2 * r3;
}

}  // namespace Demo
