#include "shaders/event_uniforms.h"

#include "platform/gl_api.h"

namespace Demo {
namespace {

const char* const glslTypes[] = {"float", "vec2", "vec3", "vec4"};
const GLenum glTypes[] = {GL_FLOAT, GL_FLOAT_VEC2, GL_FLOAT_VEC3, GL_FLOAT_VEC4};

}  // namespace

std::vector<UniformDeclaration> uniformDeclarations(const std::vector<ShaderUniform>& uniforms) {
    std::vector<UniformDeclaration> declarations;
    for (const ShaderUniform& u : uniforms) declarations.push_back({glslTypes[u.components - 1], u.name});
    return declarations;
}

std::vector<EventUniform> findEventUniforms(const GlslProgram& program,
                                            const std::vector<ShaderUniform>& uniforms,
                                            std::vector<std::string>& problems) {
    std::vector<EventUniform> found;
    for (const ShaderUniform& u : uniforms) {
        const GlslProgram::Uniform* declared = program.findUniform(u.name.c_str());
        if (!declared) continue;  // declared and unused: nothing to set
        if (declared->type != glTypes[u.components - 1] || declared->size != 1 || declared->location < 0)
            problems.push_back("Uniform=" + u.name + ":" + glslTypes[u.components - 1] + ": the source declares " +
                               u.name + " with another type");
        else
            found.push_back({declared->location, u.components, u.first});
    }
    return found;
}

void setEventUniforms(unsigned int program, const std::vector<EventUniform>& uniforms, const float* params) {
    for (const EventUniform& u : uniforms) {
        const float* v = params + u.first;
        switch (u.components) {
        case 1: glProgramUniform1fv(program, u.location, 1, v); break;
        case 2: glProgramUniform2fv(program, u.location, 1, v); break;
        case 3: glProgramUniform3fv(program, u.location, 1, v); break;
        default: glProgramUniform4fv(program, u.location, 1, v); break;
        }
    }
}

}  // namespace Demo
