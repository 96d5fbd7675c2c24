// The Uniform= lines of a shader effect as its program sees them: declared for the sources,
// found after linking, and set from the event's parameters every frame.
#pragma once

#include "shaders/glsl_program.h"
#include "shaders/shader_effect_text.h"
#include "shaders/uniform_declarations.h"

#include <string>
#include <vector>

namespace Demo {

struct EventUniform {
    int location;
    int components;
    int first;  // its first event parameter
};

// `uniform TYPE NAME;` for each line, for sources that do not declare the name themselves.
std::vector<UniformDeclaration> uniformDeclarations(const std::vector<ShaderUniform>& uniforms);

// The uniforms the linked program uses. One the program declares with another type than its
// line gives is left out, with "Uniform=NAME:TYPE: the source declares NAME with another
// type" added to problems.
std::vector<EventUniform> findEventUniforms(const GlslProgram& program,
                                            const std::vector<ShaderUniform>& uniforms,
                                            std::vector<std::string>& problems);

// params[first .. first + components - 1] into each uniform; needs no bound program.
void setEventUniforms(unsigned int program, const std::vector<EventUniform>& uniforms, const float* params);

}  // namespace Demo
