/*
 * Computes a cross product and single-axis rotations by value, with no shared state.
 */
#include "base/vec3.h"

#include <cmath>

namespace Demo {

Vec3 cross(float ax, float ay, float az, float bx, float by, float bz) {
    return {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
}

Vec3 rotateX(float x, float y, float z, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {x, y * c - z * s, y * s + z * c};
}

Vec3 rotateY(float x, float y, float z, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    // A quarter turn takes +x to +z.
    return {x * c - z * s, y, x * s + z * c};
}

Vec3 rotateZ(float x, float y, float z, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    // A quarter turn takes +x to -y, the opposite sense to rotateX.
    return {x * c + y * s, y * c - x * s, z};
}

}  // namespace Demo
