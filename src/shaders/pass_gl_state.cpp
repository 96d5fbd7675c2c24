#include "shaders/pass_gl_state.h"

#include "platform/gl_api.h"

#include <utility>

namespace Demo {

namespace {

GLenum bindingQuery(unsigned int target) {
    if (target == GL_TEXTURE_CUBE_MAP) return GL_TEXTURE_BINDING_CUBE_MAP;
    return target == GL_TEXTURE_1D ? GL_TEXTURE_BINDING_1D : GL_TEXTURE_BINDING_2D;
}

void setEnabled(GLenum capability, bool on) {
    if (on) glEnable(capability);
    else glDisable(capability);
}

}  // namespace

void PassGlState::watch(std::vector<UnitBinding> bindings) {
    bindings_ = std::move(bindings);
    bound_.assign(bindings_.size(), 0);
    samplers_.assign(bindings_.size(), 0);
}

void PassGlState::save() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer_);
    glGetIntegerv(GL_VIEWPORT, viewport_);
    blend_ = glIsEnabled(GL_BLEND) == GL_TRUE;
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendFactors_[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendFactors_[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendFactors_[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendFactors_[3]);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquations_[0]);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquations_[1]);
    depthTest_ = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    cullFace_ = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    alphaTest_ = glIsEnabled(GL_ALPHA_TEST) == GL_TRUE;
    scissorTest_ = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    seamlessCubes_ = glIsEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS) == GL_TRUE;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
    for (size_t i = 0; i < bindings_.size(); ++i) {
        glActiveTexture(GLenum(GL_TEXTURE0 + bindings_[i].unit));
        glGetIntegerv(bindingQuery(bindings_[i].target), &bound_[i]);
        glGetIntegerv(GL_SAMPLER_BINDING, &samplers_[i]);
    }
    glActiveTexture(GLenum(activeTexture_));
}

void PassGlState::restore() const {
    glUseProgram(GLuint(program_));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer_));
    glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    setEnabled(GL_BLEND, blend_);
    glBlendFuncSeparate(GLenum(blendFactors_[0]), GLenum(blendFactors_[1]),
                        GLenum(blendFactors_[2]), GLenum(blendFactors_[3]));
    glBlendEquationSeparate(GLenum(blendEquations_[0]), GLenum(blendEquations_[1]));
    setEnabled(GL_DEPTH_TEST, depthTest_);
    setEnabled(GL_CULL_FACE, cullFace_);
    setEnabled(GL_ALPHA_TEST, alphaTest_);
    setEnabled(GL_SCISSOR_TEST, scissorTest_);
    setEnabled(GL_TEXTURE_CUBE_MAP_SEAMLESS, seamlessCubes_);
    for (size_t i = 0; i < bindings_.size(); ++i) {
        glActiveTexture(GLenum(GL_TEXTURE0 + bindings_[i].unit));
        glBindTexture(bindings_[i].target, GLuint(bound_[i]));
        glBindSampler(GLuint(bindings_[i].unit), GLuint(samplers_[i]));
    }
    glActiveTexture(GLenum(activeTexture_));
}

}  // namespace Demo
