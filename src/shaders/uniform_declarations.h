// Uniforms a show declares for a pass (its Uniform= lines) written into the pass's source, so a
// source may use them without declaring them itself.
#pragma once

#include "shaders/shader_source.h"

#include <string>
#include <vector>

namespace Demo {

struct UniformDeclaration {
    std::string type;  // a GLSL type: "float", "vec3"
    std::string name;
};

// The name the lines of the added declarations are placed in.
extern const char* const declaredUniformsName;

// The source with `uniform TYPE NAME;` for each declaration it does not already declare
// itself, placed after the version line and the #extension lines (with blank and // comment
// lines) that follow it, since an #extension must come before other code. Every other line
// keeps its place in its file. A source with problems is returned as it is; with nothing to
// declare, unchanged.
ShaderSource declareUniforms(const ShaderSource& source,
                             const std::vector<UniformDeclaration>& declarations);

}  // namespace Demo
