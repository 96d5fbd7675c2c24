// Free drawing functions shared by textures, meshes, effects and scenes. They keep no state
// of their own.
#pragma once

namespace Demo {

// A textured quad in normalised device coordinates, texture (0, 0) at (x, y). Pushes and pops
// projection and modelview, draws without depth test and turns depth testing on afterwards;
// binds nothing and leaves texturing, blending and colour to the caller. A negative h flips
// the picture vertically.
void drawQuadNdc(float x, float y, float w, float h);
// The same quad in window pixels, origin at the bottom-left. Also resets the active unit's
// texture matrix to the identity and leaves face culling disabled.
void drawQuadPixels(float x, float y, float w, float h);

// Sphere-map texture-coordinate generation on the active texture unit.
void enableSphereMap();
void disableSphereMap();

// Projection: identity then a 4:3 perspective of fovy degrees, near 1, far 10000; leaves the
// modelview matrix selected and set to the identity.
void setPerspective(float fovy);

// A camera-facing square of half-size `size` centred on (cx, cy, cz), built from the current
// modelview's right and up axes; the texture's top row is on the up side.
void drawBillboard(float cx, float cy, float cz, float size);

}  // namespace Demo
