#include "effects/camera_effects.h"

#include "platform/gl_api.h"

namespace Demo {

void lookAt(float* p) {
    glLoadIdentity();
    gluLookAt(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
}

// Unbalanced pushes and pops are GL stack errors that nothing reads.
void pushMatrix(float*) { glPushMatrix(); }
void popMatrix(float*) { glPopMatrix(); }
void loadIdentity(float*) { glLoadIdentity(); }

// p[1] and p[2] are not read.
void rotateTranslateScale(float* p) {
    glRotatef(p[0], 1, 0, 0);
    glTranslatef(p[3], p[4], p[5]);
    glScalef(p[6] * p[9], p[7] * p[9], p[8] * p[9]);
}

}  // namespace Demo
