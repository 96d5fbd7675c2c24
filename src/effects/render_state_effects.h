// Render-state effects: each sets, clears or switches one piece of GL state when its event
// renders, and leaves it changed; none restores anything. The script brackets scenes with them.
#pragma once

#include "effects/call_effect.h"

namespace Demo {

// glClear obeys the colour mask, so this has no effect after colourWritesOff.
void clearColour(float* p);      // p[0..3] colour
// Needs depth writes on, as the depth mask also governs clears.
void clearDepth(float* p);       // p[0] depth
// Only bits enabled in the stencil mask are cleared: none after resetRenderState, bit 0 after
// stencilWritesOn.
void clearStencil(float* p);     // p[0] value, truncated
void clearAll(float* p);         // p[0..3] colour, p[4] depth, p[5] stencil
// The zero test is made after truncation, so a width of 0.5 also becomes the base width.
void viewportPerspective(float* p);
// Of the eight lights only light 0 ends up enabled.
void resetRenderState(float* p);
void colourWritesOn(float* p);
void colourWritesOff(float* p);
// Also sets the blend function, which blendOff leaves in place.
void blendOn(float* p);
void blendOff(float* p);
// Lighting is enabled before the light number is checked, so a number outside 0..7 still turns
// lighting on.
void lightOn(float* p);
// The number is truncated toward zero: 1.9 means light 1 and -0.5 light 0.
void lightOff(float* p);
// Reads 17 floats, p[0..16].
void setMaterial(float* p);
// Ignores p, so resetRenderState can pass its own through. The values are GL's initial material.
void resetMaterial(float* p);
void texturingOff(float* p);
void sphereMapOn(float* p);
void sphereMapOff(float* p);
void vertexProgramOff(float* p);
void fragmentProgramOff(float* p);
void depthTestOn(float* p);
// GL also stops updating depth while the test is off, whatever the depth mask.
void depthTestOff(float* p);
void depthWritesOn(float* p);
void depthWritesOff(float* p);
void stencilTestOn(float* p);
void stencilTestOff(float* p);
void stencilWritesOn(float* p);
void stencilWritesOff(float* p);

using ClearColourEffect = CallEffect<clearColour>;
using ClearDepthEffect = CallEffect<clearDepth>;
using ClearStencilEffect = CallEffect<clearStencil>;
using ClearAllEffect = CallEffect<clearAll>;
using ViewportPerspectiveEffect = CallEffect<viewportPerspective>;
using ResetRenderStateEffect = CallEffect<resetRenderState>;
using ColourWritesOnEffect = CallEffect<colourWritesOn>;
using ColourWritesOffEffect = CallEffect<colourWritesOff>;
using BlendOnEffect = CallEffect<blendOn>;
using BlendOffEffect = CallEffect<blendOff>;
using LightOnEffect = CallEffect<lightOn>;
using LightOffEffect = CallEffect<lightOff>;
using MaterialEffect = CallEffect<setMaterial>;
using MaterialResetEffect = CallEffect<resetMaterial>;
using TexturingOffEffect = CallEffect<texturingOff>;
using SphereMapOnEffect = CallEffect<sphereMapOn>;
using SphereMapOffEffect = CallEffect<sphereMapOff>;
using VertexProgramOffEffect = CallEffect<vertexProgramOff>;
using FragmentProgramOffEffect = CallEffect<fragmentProgramOff>;
using DepthTestOnEffect = CallEffect<depthTestOn>;
using DepthTestOffEffect = CallEffect<depthTestOff>;
using DepthWritesOnEffect = CallEffect<depthWritesOn>;
using DepthWritesOffEffect = CallEffect<depthWritesOff>;
using StencilTestOnEffect = CallEffect<stencilTestOn>;
using StencilTestOffEffect = CallEffect<stencilTestOff>;
using StencilWritesOnEffect = CallEffect<stencilWritesOn>;
using StencilWritesOffEffect = CallEffect<stencilWritesOff>;

}  // namespace Demo
