/*
 * Sets projection and fog through the fixed-function GL state, which stays in force until
 * something else changes it.
 */
#include "scenes/scene_gl_helpers.h"

#include "platform/gl_api.h"

namespace Demo {

void sceneProjection(double fovy, double zNear, double zFar) {
    glMatrixMode(GL_PROJECTION);
    // Needed because gluPerspective multiplies the current matrix instead of replacing it.
    glLoadIdentity();
    gluPerspective(fovy, 1.3333333333333333, zNear, zFar);
    glMatrixMode(GL_MODELVIEW);
}

void sceneLinearFog(float start, float end, float grey) {
    const float colour[4] = {grey, grey, grey, 1.0f};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
    glFogfv(GL_FOG_COLOR, colour);
}

}  // namespace Demo
