/*
 * Blends a single-colour quad over the viewport, with alpha computed from the event's local time.
 * Both effects call beginOverlay first and drawOverlay last, since the second pops the matrices
 * the first pushed.
 */
#include "effects/overlay_effects.h"

#include "gfx/projection.h"
#include "platform/gl_api.h"

#include <cmath>

namespace Demo {
namespace {

void beginOverlay() {
    pushScreenMatrices();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void drawOverlay(const float* p, float alpha) {
    glColor4f(p[0], p[1], p[2], alpha);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, 0);
    glVertex3f(1, -1, 0);
    glVertex3f(1, 1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
    popScreenMatrices();
    glEnable(GL_DEPTH_TEST);
}

}  // namespace

void FadeEffect::render(float* p, float localTime, float, float, float duration) {
    beginOverlay();
    // With duration 10, length 2 and final alpha 1, time 9 gives (9 - 8) / 2 = 0.5.
    float alpha = p[3] * (localTime - (duration - p[4])) / p[4];
    drawOverlay(p, alpha);
}

void PulseEffect::render(float* p, float localTime, float, float, float duration) {
    beginOverlay();
    glDisable(GL_LIGHTING);
    // With duration 4, time 3 gives 1.5, folded back to 0.5; exponent 2 then yields a quarter of
    // p[3].
    float h = 2.0f * localTime / duration;
    if (h > 1.0f) h = 2.0f - h;
    float alpha = static_cast<float>(p[3] * std::pow(static_cast<double>(h), static_cast<double>(p[4])));
    drawOverlay(p, alpha);
}

}  // namespace Demo
