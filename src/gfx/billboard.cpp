/*
 * Turns the viewer's right and up axes, taken from the current modelview matrix, into the corners
 * of a textured square around a point, so the caller's transform must be loaded before the call.
 */
#include "gfx/billboard.h"

#include "platform/gl_api.h"

namespace Demo {

void drawBillboard(float cx, float cy, float cz, float size) {
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // OpenGL stores matrices by column, so elements 0, 4 and 8 are the top row.
    const float rx = m[0], ry = m[4], rz = m[8];  // camera right in object space
    const float ux = m[1], uy = m[5], uz = m[9];  // camera up
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(cx + size * (-rx - ux), cy + size * (-ry - uy), cz + size * (-rz - uz));
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(cx + size * (rx - ux), cy + size * (ry - uy), cz + size * (rz - uz));
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(cx + size * (rx + ux), cy + size * (ry + uy), cz + size * (rz + uz));
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(cx + size * (-rx + ux), cy + size * (-ry + uy), cz + size * (-rz + uz));
    glEnd();
}

}  // namespace Demo
