// Effects whose whole frame is one fixed function of the event's parameters: no fields, no
// init or update of their own. Each such effect is an alias of CallEffect named for what it does.
#pragma once

#include "script/effect.h"

#include <climits>
#include <cmath>

namespace Demo {

template <void (*Apply)(float* params)>
class CallEffect : public Effect {
public:
    void render(float* params, float, float, float, float) override { Apply(params); }
};

// Float to int by truncation toward zero. NaN gives 0 and values beyond the int range
// saturate, where a plain conversion would be undefined.
inline int truncToInt(float x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0f) return INT_MAX;
    if (x <= -2147483648.0f) return INT_MIN;
    return static_cast<int>(x);
}

}  // namespace Demo
