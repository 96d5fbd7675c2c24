// Full-viewport colour overlays whose alpha follows the event's own time. Both push and pop
// projection and modelview, draw without depth test or texturing and leave blending disabled,
// texturing off, depth testing on and the modelview matrix selected.
#pragma once

#include "script/effect.h"

namespace Demo {

// p[0..2] colour, p[3] final alpha, p[4] fade length in seconds: alpha rises from 0 at p[4]
// seconds before the event ends to p[3] at its end (negative, so invisible, before that).
// Draws with whatever lighting state earlier layers left.
class FadeEffect : public Effect {
public:
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;
};

// p[0..2] colour, p[3] peak alpha, p[4] shape exponent: alpha p[3] * h^p[4], h rising from 0 to
// 1 at half the event and falling back to 0. Switches lighting off and leaves it off.
class PulseEffect : public Effect {
public:
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;
};

}  // namespace Demo
