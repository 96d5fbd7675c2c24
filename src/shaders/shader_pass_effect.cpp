#include "shaders/shader_pass_effect.h"

#include "audio/sound.h"
#include "base/file_problem.h"
#include "shaders/shader_problem.h"
#include "platform/gl_api.h"
#include "script/system.h"
#include "shaders/built_in_pictures.h"
#include "shaders/cube_pass_source.h"
#include "shaders/full_screen_triangle.h"
#include "shaders/picture_textures.h"
#include "shaders/shadertoy_source.h"
#include "shaders/soundtrack_wave.h"
#include "shaders/target_registry.h"
#include "shell/gl_window.h"

#include <algorithm>
#include <cstdio>
#include <climits>

namespace Demo {

namespace {

constexpr float shadertoySampleRate = 44100.0f;
constexpr float dateYear = 2000.0f, dateMonth = 0.0f, dateDay = 1.0f;

// The Bonzomatic names the pass sets; a Uniform= may not take one (nor a Shadertoy name).
const char* const bonzomaticNames[] = {
    "fGlobalTime", "fFrameTime", "v2Resolution", "texFFT", "texFFTSmoothed",
    "texFFTIntegrated", "texPreviousFrame", "texNoise", "texChecker", "texTex1", "texTex2",
    "texTex3", "texTex4", "computeTex", "computeTexBack",
};

bool isReserved(const std::string& name) {
    for (int i = 0; i < shadertoyUniformCount; ++i)
        if (name == shadertoyUniforms[i].name) return true;
    for (const char* n : bonzomaticNames)
        if (name == n) return true;
    return false;
}

SamplerFeed channelFeed(int channel) { return SamplerFeed(int(SamplerFeed::Channel0) + channel); }

void setBlend(PassBlend blend) {
    if (blend == PassBlend::Off) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    if (blend == PassBlend::Alpha) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else glBlendFunc(GL_ONE, GL_ONE);
}

// The heard position of the soundtrack in seconds; 0 without one.
float soundtrackSeconds() {
    const int64_t frame = platform::audioStreamPosition(currentStream());
    return frame > 0 ? float(double(frame) / platform::audioSampleRate) : 0.0f;
}

}  // namespace

ShaderPassEffect::ShaderPassEffect() = default;

namespace {

// What the passes alive now hold of shaderTargetBudgetBytes. Main thread only.
size_t reservedTargetBytes = 0;

}  // namespace

ShaderPassEffect::~ShaderPassEffect() {
    withdrawTargets(this);
    reservedTargetBytes -= reservedBytes_;
}

void ShaderPassEffect::fail(const std::string& problem) {
    problems_.push_back(problem);
    reportFileProblem(label_, problem);
}

void ShaderPassEffect::init(const char* paramText) {
    text_ = readShaderEffectText(paramText, ShaderEffectKind::Pass);
    label_ = text_.fragmentPath.empty() ? "shader effect"
                                        : "shader effect (Fragment=" + text_.fragmentPath + ")";
    for (const std::string& problem : text_.problems) fail(problem);
    for (const ShaderUniform& u : text_.uniforms)
        if (isReserved(u.name)) fail("Uniform=" + u.name + ": the pass sets " + u.name + " itself");
    if (!problems_.empty()) return;

    // A pass reading its own target reads itself; a cube map pass's own output is a cube.
    for (ShaderChannel& c : text_.channels)
        if ((c.kind == ChannelKind::Buffer || c.kind == ChannelKind::CubeBuffer) &&
            !text_.target.empty() && c.name == text_.target)
            c.kind = ChannelKind::Self;
    // A cube map channel's iChannelN is declared a samplerCube before Shadertoy's uniforms
    // are, so they leave it be.
    std::vector<UniformDeclaration> declarations = uniformDeclarations(text_.uniforms);
    for (int i = 0; i < shaderChannelCount; ++i) {
        const ChannelKind k = text_.channels[i].kind;
        readsCube_[i] = k == ChannelKind::Cube || k == ChannelKind::CubeBuffer ||
                        (k == ChannelKind::Self && text_.cube);
        if (readsCube_[i]) declarations.push_back({"samplerCube", "iChannel" + std::to_string(i)});
    }
    pass_ = text_.cube ? loadCubePassProgram(text_.fragmentPath, text_.commonPath, declarations)
                       : loadPassProgram(text_.fragmentPath, text_.commonPath, declarations);
    if (!pass_.program.ok()) {
        // loadPassProgram has written them; the box is the one a program that does not
        // compile shows.
        for (const ShaderProblem& p : pass_.program.problems()) problems_.push_back(p.text());
        reportShaderBuildFailure(text_.fragmentPath);
        return;
    }
    std::vector<std::string> mistyped;
    eventUniforms_ = findEventUniforms(pass_.program, text_.uniforms, mistyped);
    for (const std::string& problem : mistyped) fail(problem);
    if (!problems_.empty()) return;

    GLint maxUnits = 16;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &maxUnits);
    plan_ = planSamplers(pass_.program.uniforms(), maxUnits);
    for (const std::string& problem : plan_.problems) fail(problem);
    if (!problems_.empty()) return;

    feedback_ = plan_.feeds(SamplerFeed::PreviousFrame);
    for (int i = 0; i < shaderChannelCount; ++i)
        if (text_.channels[i].kind == ChannelKind::Self && plan_.feeds(channelFeed(i)))
            feedback_ = true;
    offscreen_ = feedback_ || !text_.target.empty();
    for (const ShaderChannel& c : text_.channels) {
        if (channelSampling(c).filter != ChannelFilter::Mipmap) continue;
        if (c.kind == ChannelKind::Self) selfMipmaps_ = true;
        if (c.kind == ChannelKind::Buffer) requestTargetMipmaps(system, c.name, this);
    }
    usesFft_ = plan_.feeds(SamplerFeed::Fft) || plan_.feeds(SamplerFeed::FftSmoothed) ||
               plan_.feeds(SamplerFeed::FftIntegrated);

    // The buffers the pass will make, counted before any is: a show that asks for more than
    // the budget is refused here, pass by pass, rather than failing inside the driver. A pass
    // without Size= draws at the viewport's size, 800 x 600.
    if (offscreen_ || plan_.computeImages) {
        const int side = text_.targetWidth > 0 ? text_.targetWidth : defaultCubeTargetSize;
        const int width = text_.cube ? side : text_.targetWidth > 0 ? text_.targetWidth : baseWidth;
        const int height =
            text_.cube ? side : text_.targetHeight > 0 ? text_.targetHeight : baseHeight;
        const size_t bytes = stateBytes(width, height, feedback_ ? 2 : 1, plan_.computeImages,
                                        text_.format, text_.cube);
        if (bytes > shaderTargetBudgetBytes - std::min(reservedTargetBytes, shaderTargetBudgetBytes)) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "its buffers (%dx%d, %zu MB) would take the shader passes past their %zu MB; "
                          "the pass draws nothing",
                          width, height, (bytes + (size_t(1) << 20) - 1) >> 20, shaderTargetBudgetBytes >> 20);
            fail(line);
            return;
        }
        reservedBytes_ = bytes;
        reservedTargetBytes += bytes;
    }

    prepareTextures();
    if (offscreen_ && feedback_ && text_.target.empty()) {
        copy_.init();
        if (!copy_.ok()) {
            problems_.push_back(std::string(textureCopyName) + ": does not build");
            return;
        }
    }
    if (!text_.target.empty()) declareTarget(system, text_.target, this);

    GlslProgram& p = pass_.program;
    at_.resolution = p.location("iResolution");
    at_.time = p.location("iTime");
    at_.timeDelta = p.location("iTimeDelta");
    at_.frame = p.location("iFrame");
    at_.frameRate = p.location("iFrameRate");
    at_.channelResolution = p.location("iChannelResolution");
    at_.channelTime = p.location("iChannelTime");
    at_.date = p.location("iDate");
    at_.showTime = p.location("laminaShowTime");
    at_.viewportOrigin = p.location("laminaViewportOrigin");
    at_.globalTime = p.location("fGlobalTime");
    at_.frameTime = p.location("fFrameTime");
    at_.v2Resolution = p.location("v2Resolution");
    at_.cubeFace = p.location(cubeFaceUniform);
    p.setVec4("iMouse", 0.0f, 0.0f, 0.0f, 0.0f);
    p.setFloat("iSampleRate", shadertoySampleRate);
    for (const UnitAssignment& a : plan_.samplers)
        glProgramUniform1iv(p.name(), a.location, GLsizei(a.units.size()), a.units.data());
    for (const UnitAssignment& a : plan_.images)
        glProgramUniform1iv(p.name(), a.location, GLsizei(a.units.size()), a.units.data());
    ready_ = true;
}

// Each Uniform= the program uses must have the type the text gives it; one it does not use
// (the compiler dropped it) is set nowhere.
void ShaderPassEffect::prepareTextures() {
    channels_.init(text_.channels);
    if (usesFft_ || channels_.readsMusic()) window_.assign(analysisFrames, 0.0f);
    if (channels_.readsMusic()) musicRows_.assign(2 * size_t(musicTextureWidth), 0.0f);
    const bool fft[fftTextureCount] = {plan_.feeds(SamplerFeed::Fft),
                                       plan_.feeds(SamplerFeed::FftSmoothed),
                                       plan_.feeds(SamplerFeed::FftIntegrated)};
    fftTextures_.init(fft);
    if (plan_.feeds(SamplerFeed::Noise)) noise_ = builtInPictureTexture(noisePicture());
    if (plan_.feeds(SamplerFeed::Checker)) checker_ = builtInPictureTexture(checkerPicture());
    if (plan_.feeds(SamplerFeed::Placeholder))
        placeholder_ = builtInPictureTexture(placeholderPicture());
    targets_ = PassTargets(feedback_ ? 2 : 1, text_.format, text_.cube);

    std::vector<UnitBinding> watched;
    for (int f = 0; f < samplerFeedCount; ++f) {
        if (!plan_.fed[f]) continue;
        const bool oneD = f >= int(SamplerFeed::Fft) && f <= int(SamplerFeed::FftIntegrated);
        const bool cube =
            f <= int(SamplerFeed::Channel3) && readsCube_[f - int(SamplerFeed::Channel0)];
        watched.push_back({unitOf(SamplerFeed(f)),
                           GLenum(oneD ? GL_TEXTURE_1D : cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D)});
    }
    if (feedback_ && text_.target.empty() &&
        (!plan_.feeds(SamplerFeed::Channel0) || readsCube_[0]))
        watched.push_back({0, GL_TEXTURE_2D});  // the copy to the screen
    glState_.watch(std::move(watched));
}

bool ShaderPassEffect::beginFrame(float localTime, float startTime) {
    const bool newStart = !started_ || startTime != lastStart_ || localTime < lastLocal_;
    if (newStart) {
        started_ = true;
        lastStart_ = startTime;
        frame_ = 0;
        fft_.reset();
        music_.reset();
    }
    lastLocal_ = localTime;
    return newStart;
}

ChannelView ShaderPassEffect::channelView(int channel) {
    const ShaderChannel& c = text_.channels[channel];
    const ChannelView black = readsCube_[channel] ? channels_.blackCube() : channels_.black();
    if (c.kind == ChannelKind::Self) {
        const OwnedTexture& latest = targets_.latest();
        return latest.name() != 0 ? ChannelView{latest.name(), latest.width(), latest.height()}
                                  : black;
    }
    if (c.kind != ChannelKind::Buffer && c.kind != ChannelKind::CubeBuffer)
        return channels_.view(channel);
    const bool cube = c.kind == ChannelKind::CubeBuffer;
    const PublishedTarget* target = findTarget(system, c.name);
    if (!target || (target->texture != 0 && target->cube != cube)) {
        if (!missingBufferReported_[channel]) {
            missingBufferReported_[channel] = true;
            const std::string key = "Channel" + std::to_string(channel) +
                                    (cube ? "=cube:buffer:" : "=buffer:") + c.name;
            const std::string why =
                !target ? "no shader pass has Target=" + c.name
                : cube  ? "its pass draws no cube map (Cube=1)"
                        : "its pass draws a cube map; read it as cube:buffer:" + c.name;
            reportFileProblem(label_, key + ": " + why + "; it reads black");
        }
        return black;
    }
    if (target->texture == 0) return black;
    return {target->texture, target->width, target->height};
}

void ShaderPassEffect::setUniforms(const float* params, float localTime, float frameTime,
                                   float startTime, const int (&area)[4],
                                   const ChannelView (&views)[shaderChannelCount]) {
    const GLuint p = pass_.program.name();
    const float w = float(area[2]), h = float(area[3]);
    const float showTime = startTime + localTime;
    if (at_.resolution >= 0) glProgramUniform3f(p, at_.resolution, w, h, 1.0f);
    if (at_.v2Resolution >= 0) glProgramUniform2f(p, at_.v2Resolution, w, h);
    if (at_.time >= 0) glProgramUniform1f(p, at_.time, localTime);
    if (at_.globalTime >= 0) glProgramUniform1f(p, at_.globalTime, localTime);
    if (at_.timeDelta >= 0) glProgramUniform1f(p, at_.timeDelta, frameTime);
    if (at_.frameTime >= 0) glProgramUniform1f(p, at_.frameTime, frameTime);
    if (at_.frame >= 0) glProgramUniform1i(p, at_.frame, int(std::min<int64_t>(frame_, INT_MAX)));
    if (at_.frameRate >= 0)
        glProgramUniform1f(p, at_.frameRate, frameTime > 0.0f ? 1.0f / frameTime : 0.0f);
    if (at_.date >= 0) glProgramUniform4f(p, at_.date, dateYear, dateMonth, dateDay, showTime);
    if (at_.showTime >= 0) glProgramUniform1f(p, at_.showTime, showTime);
    if (at_.viewportOrigin >= 0)
        glProgramUniform2f(p, at_.viewportOrigin, float(area[0]), float(area[1]));
    if (at_.channelResolution >= 0 || at_.channelTime >= 0) {
        float resolution[3 * shaderChannelCount];
        float times[shaderChannelCount];
        for (int i = 0; i < shaderChannelCount; ++i) {
            resolution[3 * i] = float(views[i].width);
            resolution[3 * i + 1] = float(views[i].height);
            resolution[3 * i + 2] = 1.0f;
            const bool sound = text_.channels[i].kind == ChannelKind::Spectrum;
            times[i] = sound ? soundtrackSeconds() : localTime;
        }
        if (at_.channelResolution >= 0)
            glProgramUniform3fv(p, at_.channelResolution, shaderChannelCount, resolution);
        if (at_.channelTime >= 0) glProgramUniform1fv(p, at_.channelTime, shaderChannelCount, times);
    }
    if (params) setEventUniforms(p, eventUniforms_, params);
}

void ShaderPassEffect::bindTextures(const ChannelView (&views)[shaderChannelCount]) {
    for (int f = 0; f < samplerFeedCount; ++f) {
        if (!plan_.fed[f]) continue;
        const SamplerFeed feed = SamplerFeed(f);
        unsigned int texture = 0;
        switch (feed) {
        case SamplerFeed::Channel0:
        case SamplerFeed::Channel1:
        case SamplerFeed::Channel2:
        case SamplerFeed::Channel3:
            texture = views[f - int(SamplerFeed::Channel0)].texture;
            glBindSampler(GLuint(unitOf(feed)), channels_.sampler(f - int(SamplerFeed::Channel0)));
            break;
        case SamplerFeed::Fft: texture = fftTextures_.name(FftTexture::Current); break;
        case SamplerFeed::FftSmoothed: texture = fftTextures_.name(FftTexture::Smoothed); break;
        case SamplerFeed::FftIntegrated: texture = fftTextures_.name(FftTexture::Integrated); break;
        case SamplerFeed::PreviousFrame: {
            const OwnedTexture& latest = targets_.latest();
            texture = latest.name() != 0 && !text_.cube ? latest.name() : channels_.black().texture;
            break;
        }
        case SamplerFeed::Noise: texture = noise_.name(); break;
        case SamplerFeed::Checker: texture = checker_.name(); break;
        case SamplerFeed::Placeholder: texture = placeholder_.name(); break;
        }
        glBindTextureUnit(GLuint(unitOf(feed)), texture);
    }
}

void ShaderPassEffect::render(float* params, float localTime, float frameTime, float startTime,
                              float) {
    if (!ready_) return;
    const bool newStart = beginFrame(localTime, startTime);
    // Where the pass draws: the viewport, or its own buffer from (0, 0).
    GLint area[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, area);
    if (text_.targetWidth > 0) {
        area[2] = text_.targetWidth;
        area[3] = text_.targetHeight;
    } else if (text_.cube) {
        area[2] = area[3] = defaultCubeTargetSize;
    }
    if (offscreen_) area[0] = area[1] = 0;
    const int width = area[2], height = area[3];
    const bool sized = width >= 1 && height >= 1 && width <= maxShaderTargetSize &&
                       height <= maxShaderTargetSize;
    if ((offscreen_ || plan_.computeImages) && !sized) {
        ++frame_;
        return;
    }
    if (offscreen_) targets_.resize(width, height, wantsMipmaps(width, height));
    if (plan_.computeImages) compute_.resize(width, height);
    if (newStart) {
        targets_.clear();
        compute_.clear();
    }
    stepMusic(frameTime);
    if (usesFft_) fftTextures_.upload(fft_);
    if (channels_.readsMusic()) music_.rows(window_.data(), musicRows_.data());
    channels_.update(system ? system->syncChannels : nullptr,
                     channels_.readsMusic() ? musicRows_.data() : nullptr);
    ChannelView views[shaderChannelCount];
    for (int i = 0; i < shaderChannelCount; ++i) views[i] = channelView(i);
    setUniforms(params, localTime, frameTime, startTime, area, views);

    glState_.save();
    bindTextures(views);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);  // as WebGL filters cube maps
    // Pixels that carry over to later frames are drawn whole: a scissor (a seek's unseen
    // frames set one round a corner of the screen) is the screen's, and holds again for the
    // copy onto it below.
    if (offscreen_ || plan_.computeImages) glDisable(GL_SCISSOR_TEST);
    if (offscreen_) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targets_.drawFramebuffer());
        glViewport(0, 0, width, height);
    }
    setBlend(feedback_ ? PassBlend::Off : text_.blend);
    pass_.program.use();
    if (plan_.computeImages) compute_.bindForFrame();
    if (text_.cube) {
        for (int face = 0; face < 6; ++face) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targets_.drawFramebuffer(face));
            if (at_.cubeFace >= 0) glProgramUniform1i(pass_.program.name(), at_.cubeFace, face);
            drawFullScreenTriangle();
        }
    } else {
        drawFullScreenTriangle();
    }
    if (plan_.computeImages) compute_.finishFrame();
    if (offscreen_) {
        targets_.finishFrame();
        const OwnedTexture& latest = targets_.latest();
        if (!text_.target.empty()) {
            publishTarget(system, text_.target, this,
                          {latest.name(), latest.width(), latest.height(), text_.cube});
        } else {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(glState_.drawFramebuffer()));
            const int* v = glState_.viewport();
            glViewport(v[0], v[1], v[2], v[3]);
            if (glState_.scissorTest()) glEnable(GL_SCISSOR_TEST);
            setBlend(text_.blend);
            glBindSampler(0, 0);  // the copy reads texel for texel, whatever Channel0 sets
            copy_.draw(latest.name());
        }
    }
    glState_.restore();
    ++frame_;
}

bool ShaderPassEffect::wantsMipmaps(int width, int height) {
    if (mipmapsReserved_) return true;
    if (mipmapsRefused_) return false;
    if (!selfMipmaps_ && (text_.target.empty() || !targetWantsMipmaps(system, text_.target)))
        return false;
    // The levels below the first add up to a third of it.
    const size_t extra =
        PassTargets::stateBytes(feedback_ ? 2 : 1, width, height, text_.format, text_.cube) / 3;
    if (extra > shaderTargetBudgetBytes - std::min(reservedTargetBytes, shaderTargetBudgetBytes)) {
        mipmapsRefused_ = true;
        reportFileProblem(label_, "its buffers' mipmaps would take the shader passes past their " +
                                      std::to_string(shaderTargetBudgetBytes >> 20) +
                                      " MB; Filter=mipmap reads them as linear");
        return false;
    }
    reservedBytes_ += extra;
    reservedTargetBytes += extra;
    mipmapsReserved_ = true;
    return true;
}

void ShaderPassEffect::advance(float*, float localTime, float frameTime, float startTime, float) {
    if (!ready_) return;
    beginFrame(localTime, startTime);
    stepMusic(frameTime);
    ++frame_;
}

void ShaderPassEffect::stepMusic(float frameTime) {
    if (!usesFft_ && !channels_.readsMusic()) return;
    readSoundtrackMono(window_.data(), analysisFrames);
    if (usesFft_) fft_.step(window_.data(), frameTime);
    if (channels_.readsMusic()) music_.step(window_.data(), frameTime);
}

bool ShaderPassEffect::advancesWithoutDrawing() const {
    return !ready_ || !(offscreen_ || plan_.computeImages);
}

void ShaderPassEffect::saveState(StateBytes& out) const {
    if (!ready_) return;
    StateWriter writer(out);
    writer.write(started_);
    writer.write(lastStart_);
    writer.write(lastLocal_);
    writer.write(frame_);
    writer.write(fft_.current);
    writer.write(fft_.smoothed);
    writer.write(fft_.slight);
    writer.write(fft_.integrated);
    writer.write(fft_.peak);
    writer.write(music_.smoothed);
    if (offscreen_) targets_.saveState(writer);
    if (plan_.computeImages) compute_.saveState(writer);
}

size_t ShaderPassEffect::stateBytes(int width, int height, int buffers, bool computeImages,
                                    BufferFormat format, bool cube) {
    const size_t history = sizeof(uint64_t) + fftBinCount * sizeof(float);
    const size_t music = sizeof(uint64_t) + musicTextureWidth * sizeof(float);
    size_t bytes = sizeof(bool) + 2 * sizeof(float) + sizeof(int64_t) + 4 * history +
                   sizeof(float) + music;
    if (buffers > 0) bytes += PassTargets::stateBytes(buffers, width, height, format, cube);
    if (computeImages) bytes += ComputeImages::stateBytes(width, height);
    return bytes;
}

size_t ShaderPassEffect::maxStateBytes() {
    return std::max(stateBytes(maxShaderTargetSize, maxShaderTargetSize, 2, true, BufferFormat::Float),
                    stateBytes(maxCubeTargetSize, maxCubeTargetSize, 2, true, BufferFormat::Float, true));
}

void ShaderPassEffect::restoreState(const StateBytes& in) {
    if (!ready_) return;
    StateReader reader(in);
    bool started = false;
    float lastStart = 0.0f, lastLocal = 0.0f;
    int64_t frame = 0;
    FftHistory fft;
    MusicAnalyser music;
    reader.read(started);
    reader.read(lastStart);
    reader.read(lastLocal);
    reader.read(frame);
    reader.read(fft.current);
    reader.read(fft.smoothed);
    reader.read(fft.slight);
    reader.read(fft.integrated);
    reader.read(fft.peak);
    reader.read(music.smoothed);
    if (!reader.ok()) return;
    if (offscreen_ && !targets_.restoreState(reader)) return;
    if (plan_.computeImages && !compute_.restoreState(reader)) return;
    started_ = started;
    lastStart_ = lastStart;
    lastLocal_ = lastLocal;
    frame_ = frame;
    fft_ = std::move(fft);
    music_ = std::move(music);
    if (offscreen_ && !text_.target.empty()) {
        const OwnedTexture& latest = targets_.latest();
        publishTarget(system, text_.target, this,
                      {latest.name(), latest.width(), latest.height(), text_.cube});
    }
}

}  // namespace Demo
