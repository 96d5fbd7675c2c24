#include "shaders/bind_shader_effect.h"

#include "base/file_problem.h"
#include "gfx/gfx_error.h"
#include "platform/gl_api.h"
#include "shaders/program_files.h"

namespace Demo {
namespace {

GLenum glTypeOf(int components) {
    switch (components) {
    case 1: return GL_FLOAT;
    case 2: return GL_FLOAT_VEC2;
    case 3: return GL_FLOAT_VEC3;
    default: return GL_FLOAT_VEC4;
    }
}

}  // namespace

BindShaderEffect::BindShaderEffect() = default;
BindShaderEffect::~BindShaderEffect() = default;

void BindShaderEffect::init(const char* paramText) {
    text_ = readShaderEffectText(paramText, ShaderEffectKind::Bind);
    problems_ = text_.problems;
    for (const std::string& problem : text_.problems) reportFileProblem("bind-shader", problem);
    if (!text_.ok()) return;

    program_ = loadMeshProgram(text_.vertexPath, text_.fragmentPath);
    for (const ShaderProblem& problem : program_.problems()) problems_.push_back(problem.text());
    if (!program_.ok()) {
        reportGfxError("Error building GLSL program");
        return;
    }

    for (const ShaderUniform& u : text_.uniforms) {
        const GlslProgram::Uniform* declared = program_.findUniform(u.name.c_str());
        if (!declared) continue;  // declared and unused, or not declared: nothing to set
        if (declared->type != glTypeOf(u.components) || declared->size != 1) {
            const std::string problem = "Uniform=" + u.name + " is a " +
                                        (u.components == 1 ? std::string("float") : "vec" + std::to_string(u.components)) +
                                        ", which the shader declares otherwise";
            reportFileProblem(text_.fragmentPath, problem);
            problems_.push_back(text_.fragmentPath + ": " + problem);
            continue;
        }
        slots_.push_back({declared->location, u.components, u.first});
    }
}

void BindShaderEffect::render(float* params, float localTime, float, float startTime, float) {
    if (!program_.ok()) return;
    program_.use();
    const GLuint name = program_.name();
    for (const UniformSlot& s : slots_) {
        const float* v = params + s.first;
        switch (s.components) {
        case 1: glProgramUniform1f(name, s.location, v[0]); break;
        case 2: glProgramUniform2f(name, s.location, v[0], v[1]); break;
        case 3: glProgramUniform3f(name, s.location, v[0], v[1], v[2]); break;
        default: glProgramUniform4f(name, s.location, v[0], v[1], v[2], v[3]); break;
        }
    }
    program_.setFloat("iTime", localTime);
    program_.setFloat("fGlobalTime", localTime);
    program_.setFloat("laminaShowTime", startTime + localTime);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    program_.setVec3("iResolution", static_cast<float>(viewport[2]), static_cast<float>(viewport[3]), 1.0f);
}

void ShaderOffEffect::render(float*, float, float, float, float) { glUseProgram(0); }

}  // namespace Demo
