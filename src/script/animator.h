// Evaluation of parameter animators (ParamAnimator::evaluate is declared with the record).
#pragma once

#include "script/timeline.h"

namespace Demo {

// The four-point cubic through (0, y1) and (1, y2), with y0 and y3 as the outer controls.
float cubicInterpolate(float y0, float y1, float y2, float y3, float m);

}  // namespace Demo
