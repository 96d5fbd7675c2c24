// One triangle that covers the viewport, for full-screen fragment passes.
//
// Its corners are (-1,-1), (3,-1) and (-1,3) in clip space, counter-clockwise, so back-face
// culling keeps it. The vertex stage makes them from gl_VertexID and reads no vertex
// arrays, and gives the fragment stage
//     out vec2 out_texcoord;   // (0,0) at the viewport's bottom-left corner, (1,1) top-right
// the name and range Bonzomatic's fragment sources read.
#pragma once

#include "shaders/shader_source.h"

namespace Demo {

// The vertex text to link with `fragment`, written with its version line so the two stages
// link; the compiler's messages about that line are placed where the fragment's is.
// gl_VertexID needs GLSL 1.30 (ES 3.00): for an older version the result has a problem
// instead of pieces.
ShaderSource fullScreenVertexSource(const ShaderSource& fragment);

// Whether fullScreenVertexSource can serve a fragment text of this GLSL version.
bool fullScreenVersionSupported(int glslVersion);

extern const char* const fullScreenVertexName;  // where its lines are placed

// Draws the triangle with the bound program (glDrawArrays, three vertices). It changes no
// state: depth test, culling and blending are the caller's. Main thread, a context current.
void drawFullScreenTriangle();

}  // namespace Demo
