// A point or direction in three dimensions and the rotations the scenes use. No GL: the
// simulations and the surface builder use these without a context.
#pragma once

namespace Demo {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

Vec3 cross(float ax, float ay, float az, float bx, float by, float bz);

// Point rotations, angle in radians. rotateX turns by +angle (right-handed); rotateY and
// rotateZ turn by -angle.
Vec3 rotateX(float x, float y, float z, float angle);
Vec3 rotateY(float x, float y, float z, float angle);
Vec3 rotateZ(float x, float y, float z, float angle);

}  // namespace Demo
