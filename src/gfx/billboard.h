// Camera-facing squares for particles and glows.
#pragma once

namespace Demo {

// A square of half-size `size` centred on (cx, cy, cz), built from the current modelview's
// right and up axes; the texture's top row is on the up side. One GL_QUADS block; sets
// texture coordinates and vertices only.
void drawBillboard(float cx, float cy, float cz, float size);

}  // namespace Demo
