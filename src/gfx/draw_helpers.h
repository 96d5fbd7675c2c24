// Free drawing and maths functions shared by textures, meshes, effects and scenes. They keep
// no state of their own; the random pair draws from the program's one generator.
#pragma once

namespace Demo {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// A textured quad in normalised device coordinates, texture (0, 0) at (x, y). Pushes and pops
// projection and modelview, draws without depth test and turns depth testing on afterwards;
// binds nothing and leaves texturing, blending and colour to the caller. A negative h flips
// the picture vertically.
void drawQuadNdc(float x, float y, float w, float h);
// The same quad in window pixels, origin at the bottom-left. Also resets the active unit's
// texture matrix to the identity and leaves face culling disabled.
void drawQuadPixels(float x, float y, float w, float h);

float randomUnit();    // [0, 1]
float randomSigned();  // [-1, 1]

Vec3 cross(float ax, float ay, float az, float bx, float by, float bz);

// Sphere-map texture-coordinate generation on the active texture unit.
void enableSphereMap();
void disableSphereMap();

// Point rotations, angle in radians. rotateX turns by +angle (right-handed); rotateY and
// rotateZ turn by -angle.
Vec3 rotateX(float x, float y, float z, float angle);
Vec3 rotateY(float x, float y, float z, float angle);
Vec3 rotateZ(float x, float y, float z, float angle);

// Projection: identity then a 4:3 perspective of fovy degrees, near 1, far 10000; leaves the
// modelview matrix selected and set to the identity.
void setPerspective(float fovy);

// A camera-facing square of half-size `size` centred on (cx, cy, cz), built from the current
// modelview's right and up axes; the texture's top row is on the up side.
void drawBillboard(float cx, float cy, float cz, float size);

}  // namespace Demo
