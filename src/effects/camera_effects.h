// The camera and the matrix stack: each acts on the current matrix, which the render-state
// effects leave at the modelview. The script brackets geometry with push and pop so that a
// transform applies only to the layers between them.
#pragma once

#include "effects/call_effect.h"

namespace Demo {

void lookAt(float* p);           // identity, then eye p[0..2], centre p[3..5], up p[6..8]
void pushMatrix(float* p);
void rotateTranslateScale(float* p);  // p[0] degrees about X, p[3..5] move, p[6..8] * p[9] scale
void popMatrix(float* p);
void loadIdentity(float* p);

using LookAtEffect = CallEffect<lookAt>;
using PushMatrixEffect = CallEffect<pushMatrix>;
using TransformEffect = CallEffect<rotateTranslateScale>;
using PopMatrixEffect = CallEffect<popMatrix>;
using IdentityEffect = CallEffect<loadIdentity>;

}  // namespace Demo
