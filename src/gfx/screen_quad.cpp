/*
 * Draws a textured quad straight in device coordinates: the matrices are swapped for identities
 * around emitQuad and put back afterwards.
 */
#include "gfx/screen_quad.h"

#include "gfx/projection.h"
#include "platform/gl_api.h"
#include "shell/gl_window.h"

namespace Demo {
namespace {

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
    // Done first, because pushScreenMatrices then selects the other matrix modes.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    pushScreenMatrices();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    // Maps pixels 0 to windowWidth onto -1 to 1: in a window 640 wide, x = 160 becomes 160 / 320 -
    // 1 = -0.5.
    float sx = 1.0f / (static_cast<float>(windowWidth) * 0.5f);
    float sy = 1.0f / (static_cast<float>(windowHeight) * 0.5f);
    emitQuad(x * sx - 1.0f, y * sy - 1.0f, w * sx, h * sy);
    popScreenMatrices();
    glEnable(GL_DEPTH_TEST);
}

}  // namespace Demo
