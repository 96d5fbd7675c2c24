#include "shaders/bind_shader_effect.h"

#include "base/file_problem.h"
#include "shaders/shader_problem.h"
#include "platform/gl_api.h"
#include "script/system.h"
#include "base/state_bytes.h"
#include "shaders/program_files.h"
#include "shaders/soundtrack_wave.h"
#include "shaders/target_registry.h"

namespace Demo {
namespace {

const char* const channelNames[shaderChannelCount] = {"iChannel0", "iChannel1", "iChannel2", "iChannel3"};
const char* const texNames[shaderChannelCount] = {"texTex1", "texTex2", "texTex3", "texTex4"};

}  // namespace

BindShaderEffect::BindShaderEffect() = default;
BindShaderEffect::~BindShaderEffect() = default;

void BindShaderEffect::init(const char* paramText) {
    text_ = readShaderEffectText(paramText, ShaderEffectKind::Bind);
    problems_ = text_.problems;
    const std::string label = "bind-shader effect (Fragment=" + text_.fragmentPath + ")";
    for (const std::string& problem : text_.problems) reportFileProblem(label, problem);
    if (!text_.ok()) return;

    program_ = loadMeshProgram(text_.vertexPath, text_.fragmentPath, uniformDeclarations(text_.uniforms));
    for (const ShaderProblem& problem : program_.problems()) problems_.push_back(problem.text());
    if (!program_.ok()) {
        reportShaderBuildFailure(text_.vertexPath + " with " + text_.fragmentPath);
        return;
    }

    std::vector<std::string> mistyped;
    eventUniforms_ = findEventUniforms(program_, text_.uniforms, mistyped);
    for (const std::string& problem : mistyped) {
        reportFileProblem(label, problem);
        problems_.push_back(problem);
    }

    for (int i = 0; i < shaderChannelCount; ++i) {
        const int unit = firstChannelUnit + i;
        program_.setInt(channelNames[i], unit);
        program_.setInt(texNames[i], unit);
        usesChannels_ = usesChannels_ || text_.channels[i].kind != ChannelKind::None;
    }
    if (usesChannels_) channels_.init(text_.channels);
    if (channels_.readsMusic()) {
        window_.assign(analysisFrames, 0.0f);
        musicRows_.assign(2 * size_t(musicTextureWidth), 0.0f);
    }
    at_.time = program_.location("iTime");
    at_.globalTime = program_.location("fGlobalTime");
    at_.showTime = program_.location("laminaShowTime");
    at_.resolution = program_.location("iResolution");
    at_.channelResolution = program_.location("iChannelResolution");
}

void BindShaderEffect::advance(float*, float, float frameTime, float, float) {
    if (!program_.ok() || !channels_.readsMusic()) return;
    readSoundtrackMono(window_.data(), analysisFrames);
    music_.step(window_.data(), frameTime);
}

void BindShaderEffect::saveState(StateBytes& out) const {
    if (!program_.ok() || !channels_.readsMusic()) return;
    StateWriter writer(out);
    writer.write(music_.smoothed);
}

void BindShaderEffect::restoreState(const StateBytes& in) {
    if (!program_.ok() || !channels_.readsMusic()) return;
    StateReader reader(in);
    MusicAnalyser music;
    reader.read(music.smoothed);
    if (reader.ok()) music_ = std::move(music);
}

void BindShaderEffect::render(float* params, float localTime, float frameTime, float startTime,
                              float) {
    if (!program_.ok()) return;
    program_.use();
    const GLuint name = program_.name();
    setEventUniforms(name, eventUniforms_, params);
    if (at_.time >= 0) glProgramUniform1f(name, at_.time, localTime);
    if (at_.globalTime >= 0) glProgramUniform1f(name, at_.globalTime, localTime);
    if (at_.showTime >= 0) glProgramUniform1f(name, at_.showTime, startTime + localTime);
    if (at_.resolution >= 0) {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glProgramUniform3f(name, at_.resolution, float(viewport[2]), float(viewport[3]), 1.0f);
    }
    if (!usesChannels_) return;

    advance(params, localTime, frameTime, startTime, 0.0f);
    if (channels_.readsMusic()) music_.rows(window_.data(), musicRows_.data());
    channels_.update(system ? system->syncChannels : nullptr,
                     channels_.readsMusic() ? musicRows_.data() : nullptr);
    float sizes[3 * shaderChannelCount] = {};
    for (int i = 0; i < shaderChannelCount; ++i) {
        const ChannelKind kind = text_.channels[i].kind;
        const bool cube = kind == ChannelKind::Cube || kind == ChannelKind::CubeBuffer;
        ChannelView view = channels_.view(i);
        if (kind == ChannelKind::Buffer || kind == ChannelKind::CubeBuffer) {
            const PublishedTarget* target = findTarget(system, text_.channels[i].name);
            view = target && target->texture && target->cube == cube
                       ? ChannelView{target->texture, target->width, target->height}
                   : cube ? channels_.blackCube()
                          : channels_.black();
        }
        glActiveTexture(GL_TEXTURE0 + firstChannelUnit + i);
        glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, view.texture);
        glBindSampler(GLuint(firstChannelUnit + i), channels_.sampler(i));
        sizes[3 * i] = float(view.width);
        sizes[3 * i + 1] = float(view.height);
        sizes[3 * i + 2] = 1.0f;
    }
    glActiveTexture(GL_TEXTURE0);
    if (at_.channelResolution >= 0) glProgramUniform3fv(name, at_.channelResolution, shaderChannelCount, sizes);
}

void ShaderOffEffect::render(float*, float, float, float, float) { glUseProgram(0); }

}  // namespace Demo
