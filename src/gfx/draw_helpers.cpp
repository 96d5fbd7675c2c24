/*
 * Draws quads in screen space and in the scene, and sets up sphere mapping and the perspective.
 * The two screen quads swap in identity matrices, emit one textured rectangle and pop the caller's
 * matrices; the billboard keeps the current modelview because it derives its corners from it. Each
 * function acts on the current GL context directly.
 */
#include "gfx/draw_helpers.h"

#include "platform/gl_api.h"
#include "shell/gl_window.h"

#include <cmath>

namespace Demo {
namespace {

void pushScreenMatrices() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

// Must pair with pushScreenMatrices; modelview is left as the selected mode, whatever was selected
// before.
void popScreenMatrices() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void emitQuad(float x, float y, float w, float h) {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(x, y, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(x + w, y, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(x + w, y + h, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(x, y + h, 0.0f);
    glEnd();
}

}  // namespace

void drawQuadNdc(float x, float y, float w, float h) {
    pushScreenMatrices();
    glDisable(GL_DEPTH_TEST);
    emitQuad(x, y, w, h);
    popScreenMatrices();
    glEnable(GL_DEPTH_TEST);
}

void drawQuadPixels(float x, float y, float w, float h) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    pushScreenMatrices();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    // Maps 0..width onto -1..1. In a window 800 wide sx is 1/400, so x = 200 gives -0.5 and w =
    // 400 gives a width of 1.
    float sx = 1.0f / (static_cast<float>(windowWidth) * 0.5f);
    float sy = 1.0f / (static_cast<float>(windowHeight) * 0.5f);
    emitQuad(x * sx - 1.0f, y * sy - 1.0f, w * sx, h * sy);
    popScreenMatrices();
    glEnable(GL_DEPTH_TEST);
}

// GL computes S and T from the eye-space position and normal, so the geometry must supply normals.
void enableSphereMap() {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

void disableSphereMap() {
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
}

void setPerspective(float fovy) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovy, 1.3333333333333333, 1.0, 10000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void drawBillboard(float cx, float cy, float cz, float size) {
    // With an identity modelview, centre (0, 0, 0) and size 2, the first corner is (-2, -2, 0).
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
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
