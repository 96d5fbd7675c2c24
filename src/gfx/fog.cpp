/*
 * Sets fixed-function linear fog, which stays on for later drawing until other code changes or
 * disables it.
 */
#include "gfx/fog.h"

#include "platform/gl_api.h"

namespace Demo {

void enableLinearFog(float start, float end, float grey) {
    const float colour[4] = {grey, grey, grey, 1.0f};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
    glFogfv(GL_FOG_COLOR, colour);
}

}  // namespace Demo
