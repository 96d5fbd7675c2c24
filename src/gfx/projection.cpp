/*
 * Loads a perspective projection, or parks both matrices on their stacks while drawing happens in
 * screen space.
 */
#include "gfx/projection.h"

#include "platform/gl_api.h"

namespace Demo {

void loadPerspective(double fovy, double aspect, double zNear, double zFar) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fovy, aspect, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
}

void setPerspective(float fovy) {
    loadPerspective(fovy, sceneAspect, 1.0, 10000.0);
    // Acts on the modelview matrix, which loadPerspective has just selected; called earlier, it
    // would reset whichever matrix was current.
    glLoadIdentity();
}

void pushScreenMatrices() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void popScreenMatrices() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

}  // namespace Demo
