// `bind-shader` and `shader-off`: a GLSL program for the geometry the layer draws next, as
// bind-vertex-program is for an ARB program.
//
// bind-shader's text names a Vertex= and a Fragment= file, which compile as written (each
// with its #version) and draw through the compatibility built-ins (gl_ModelViewProjectionMatrix,
// gl_Vertex, gl_Normal, gl_MultiTexCoord0, ...); Uniform= lines and Channel0..3 as a
// full-screen pass takes them (shader_effect_text.h), but for `self`, which geometry has not.
// Render binds the program and leaves it bound for the draws after it in the same layer;
// shader-off unbinds it, and the player unbinds any GLSL program when a layer ends. Every
// render sets, when the program uses them:
//   Uniform=NAME:TYPE    the event's parameters, declared in both stages unless a stage
//                        declares the name itself
//   iTime, fGlobalTime   the event's local time in seconds
//   laminaShowTime       the show's time
//   iResolution          the viewport's width, height and 1
//   iChannel0..3         the channels (also as texTex1..4), each through its sampler object
//                        (Filter, Wrap: channel_textures.h), on texture units 8 to 11, above
//                        the fixed-function units, so binding them changes no texture a
//                        later draw relies on; a sampler the show does not feed reads unit 0
//                        as the fixed-function state left it (bind-texture)
//   iChannelResolution   each channel's width, height and 1
// A spectrum channel is the music texture (music_spectrum.h); its smoothing runs from the
// effect's first frame.
// A program that does not build is reported, one stderr line per message with its file and
// line and the graphics error box, and the effect binds nothing.
#pragma once

#include "script/effect.h"
#include "shaders/channel_textures.h"
#include "shaders/music_spectrum.h"
#include "shaders/event_uniforms.h"
#include "shaders/glsl_program.h"
#include "shaders/shader_effect_text.h"

#include <string>
#include <vector>

namespace Demo {

class BindShaderEffect : public Effect {
public:
    BindShaderEffect();
    ~BindShaderEffect() override;

    void init(const char* paramText) override;
    // Leaves the program bound and the channels on units 8 to 11; the active unit is 0.
    void render(float* params, float localTime, float frameTime, float startTime, float duration) override;
    // A spectrum channel's smoothing steps without drawing too, and is saved and restored.
    void advance(float* params, float localTime, float frameTime, float startTime, float duration) override;
    void saveState(StateBytes& out) const override;
    void restoreState(const StateBytes& in) override;

    // Why the effect binds nothing, one line each ("path:line: message"); empty when it works.
    const std::vector<std::string>& problems() const { return problems_; }
    const GlslProgram& program() const { return program_; }
    bool failedToBuild() const override { return !program_.ok(); }
    std::vector<std::string> buildProblems() const override { return problems_; }

    static constexpr int firstChannelUnit = 8;

private:
    ShaderEffectText text_;
    GlslProgram program_;
    ChannelTextures channels_;
    bool usesChannels_ = false;
    MusicAnalyser music_;
    std::vector<float> window_, musicRows_;  // sized at init for a spectrum channel
    std::vector<EventUniform> eventUniforms_;
    std::vector<std::string> problems_;
    // Locations of the uniforms set every frame; -1 for those the program does not use.
    struct Locations {
        int time = -1, globalTime = -1, showTime = -1, resolution = -1, channelResolution = -1;
    } at_;
};

class ShaderOffEffect : public Effect {
public:
    void render(float* params, float localTime, float frameTime, float startTime, float duration) override;
};

}  // namespace Demo
