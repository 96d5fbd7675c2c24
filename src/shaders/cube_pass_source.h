// A Shadertoy source that renders a cube map (a pass with Cube=1): it defines
//   void mainCubemap(out vec4 colour, in vec2 coord, in vec3 rayOrigin, in vec3 rayDirection)
// and no mainImage. It is drawn once per face with laminaCubeFace set to the face (GL's order,
// +X -X +Y -Y +Z -Z); coord is the pixel on the face (0 to iResolution.xy), rayOrigin 0, and
// rayDirection the unit direction whose lookup in the cube map lands on that pixel, so the
// finished cube map read in direction d gives what mainCubemap made for d. The source gets
// Shadertoy's uniforms and wrapper as a mainImage pass does (shadertoy_source.h). Main thread,
// a context current.
#pragma once

#include "shaders/program_files.h"

#include <string>
#include <vector>

namespace Demo {

extern const char* const cubeFaceUniform;  // "laminaCubeFace"

// Whether text defines mainCubemap at file scope.
bool definesMainCubemap(const std::string& text);

// As loadPassProgram, for a cube map pass, with its common file in front ("" for none); a
// source without mainCubemap is refused, named at its file.
PassProgram loadCubePassProgram(const std::string& fragmentPath, const std::string& commonPath,
                                const std::vector<UniformDeclaration>& declarations);

}  // namespace Demo
