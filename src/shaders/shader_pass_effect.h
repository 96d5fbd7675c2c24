// The `shader` effect: one full-screen GLSL pass, in Shadertoy's form (mainImage) or as a
// plain source with its own main() (Bonzomatic's form), drawn over the layers below it or
// into a named offscreen buffer that other passes read. Its parameter text is
// shader_effect_text.h's.
//
// Uniforms, each set only when the program uses it:
//   Uniform=NAME:TYPE    params[first .. first + components - 1] as `uniform TYPE NAME`,
//                        declared for the source unless it declares the name itself
//   iResolution          the pass's size in pixels (its target's, or the viewport's), 1
//   iTime, fGlobalTime   localTime: a pass's animation starts with its event
//   iTimeDelta, fFrameTime  frameTime
//   iFrame               frames this pass drew (or advanced) since its event started
//   iFrameRate           1 / frameTime (0 for a frame time of 0)
//   iChannel0..3         the channels on units 0..3; texTex1..4 the same channels
//   iChannelResolution   each channel's size, depth 1
//   iChannelTime         a spectrum channel: the soundtrack's heard position in seconds;
//                        any other: localTime
//   iMouse               0
//   iDate                (2000, 0, 1, show time): 1 January 2000 at midnight when the show
//                        starts, its seconds following the show's clock, so every run and
//                        capture sees the same date
//   iSampleRate          44100
//   laminaShowTime       startTime + localTime
//   laminaViewportOrigin the viewport's corner for a pass drawn straight onto it, else 0
//   v2Resolution         the pass's size in pixels
//   texFFT, texFFTSmoothed, texFFTIntegrated   fft_textures.h and fft_history.h, from the
//                        soundtrack as Bonzomatic scales its own
//   texPreviousFrame     the pass's own previous output, black before its first frame
//   texNoise, texChecker, other sampler2Ds     built_in_pictures.h
//   computeTex, computeTexBack                 compute_images.h
// Units and the feeds of samplers: pass_samplers.h. Channels: channel_textures.h; `buffer:NAME`
// reads the output the pass with Target=NAME published last (target_registry.h), so a pass
// that draws before its writer in a frame reads the writer's previous frame; a name no pass
// declares reads black and is reported once. `self` (or buffer: of the pass's own target)
// reads the previous frame's output.
//
// Where it draws: a pass with Target= draws into its buffer (Size=, else the viewport's
// size). A pass that reads its own output (self, texPreviousFrame) draws into one of two
// buffers in turn; without a Target it then draws the new buffer over the viewport. Buffers
// are RGBA32F as Shadertoy's (RGBA16F with Format=half), linear, clamped to the edge (a
// reader's Filter and Wrap apply to its own channel only), black when made, when resized (a viewport-sized
// buffer follows the viewport) and when the event starts again (a new startTime, or a
// localTime below the last one).
//
// Cube=1: the Target is a cube map (cube_pass_source.h), each face drawn in turn with
// iResolution its side, read by others as cube:buffer:NAME; self (or cube:buffer: of its own
// target) reads its previous frame's cube map.
//
// Blend= applies where the output lands on the viewport, or on a buffer that does not read
// itself (a pass that reads itself replaces its buffer and blends in the shader).
//
// A parameter text with problems, a reserved or mistyped Uniform=, or a source that does not
// build leaves the effect drawing nothing: each problem was written once on stderr and is kept
// in problems(). Main thread, a context current.
#pragma once

#include "script/effect.h"
#include "shaders/channel_textures.h"
#include "shaders/compute_images.h"
#include "shaders/event_uniforms.h"
#include "shaders/fft_history.h"
#include "shaders/fft_textures.h"
#include "shaders/music_spectrum.h"
#include "shaders/pass_gl_state.h"
#include "shaders/pass_samplers.h"
#include "shaders/pass_targets.h"
#include "shaders/program_files.h"
#include "shaders/shader_effect_text.h"
#include "shaders/texture_copy.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Demo {

class ShaderPassEffect : public Effect {
public:
    ShaderPassEffect();
    ~ShaderPassEffect() override;

    void init(const char* paramText) override;
    // One pass over the current viewport, or into its buffer. Afterwards the GL state is as
    // it was (pass_gl_state.h), except that a pass with compute images leaves them bound on
    // image units 0 to 5. While it draws, depth test, face culling and the alpha test are off,
    // blending is as Blend= says, and its program, framebuffer, viewport and textures (on the
    // units of pass_samplers.h) are bound; stencil and colour masks apply as found, and so
    // does the scissor, but to the viewport only: its buffers and compute images are drawn
    // whole.
    void render(float* params, float localTime, float frameTime, float startTime,
                float duration) override;

    // The counters and spectrum histories render keeps, without drawing (the music's
    // analyses step as in render, so a seek's frames smooth as playing's do).
    void advance(float* params, float localTime, float frameTime, float startTime,
                 float duration) override;
    // False for a pass whose buffers or compute images carry pixels from frame to frame (it
    // reads itself, writes a Target, or has compute images): those are drawn unseen.
    bool advancesWithoutDrawing() const override;
    // The counters, the spectrum histories and the texels of its buffers and images.
    void saveState(StateBytes& out) const override;
    void restoreState(const StateBytes& in) override;
    // The bytes saveState writes for a pass of width x height with buffers (two when it reads
    // itself) of a format and compute images or without; and the most any pass writes: the
    // largest size Size= allows, reading itself at 32-bit float, with compute images
    // (896 MiB and a little).
    static size_t stateBytes(int width, int height, int buffers, bool computeImages,
                             BufferFormat format = BufferFormat::Float, bool cube = false);
    static size_t maxStateBytes();

    // "line 3: ..." for the parameter text, "path:line: message" for the source; empty when
    // the pass draws.
    const std::vector<std::string>& problems() const { return problems_; }
    bool ready() const { return ready_; }
    bool failedToBuild() const override { return !ready_; }
    std::vector<std::string> buildProblems() const override { return problems_; }

private:
    // Cached locations of the uniforms set every frame, -1 for those the program does not use.
    struct Locations {
        int resolution, time, timeDelta, frame, frameRate, channelResolution, channelTime, date,
            showTime, viewportOrigin, globalTime, frameTime, v2Resolution, cubeFace;
    };

    // Keeps the problem and writes it on stderr.
    void fail(const std::string& problem);
    void prepareTextures();
    // Whether this call starts the pass's event (again); resets the counters when it does.
    bool beginFrame(float localTime, float startTime);
    ChannelView channelView(int channel);
    void setUniforms(const float* params, float localTime, float frameTime, float startTime,
                     const int (&area)[4], const ChannelView (&views)[shaderChannelCount]);
    void bindTextures(const ChannelView (&views)[shaderChannelCount]);
    // Reads the soundtrack's window and steps the analyses the pass uses.
    void stepMusic(float frameTime);

    ShaderEffectText text_;
    std::vector<std::string> problems_;
    std::string label_;  // how stderr lines name the effect
    PassProgram pass_;
    bool ready_ = false;
    size_t reservedBytes_ = 0;  // of shaderTargetBudgetBytes, held until the pass goes
    bool feedback_ = false;   // reads its own previous output
    bool offscreen_ = false;  // draws into its buffers
    bool usesFft_ = false;
    bool selfMipmaps_ = false;  // a channel reads the pass's own buffers with mipmaps
    bool mipmapsReserved_ = false;  // their levels are counted in reservedBytes_
    bool mipmapsRefused_ = false;   // they would have taken the budget past its end
    // Whether the buffers are to have mipmap levels this frame; the first time, their third
    // more is counted against the budget, and past it they go without (said once).
    bool wantsMipmaps(int width, int height);
    SamplerPlan plan_;
    Locations at_{};
    std::vector<EventUniform> eventUniforms_;
    ChannelTextures channels_;
    FftHistory fft_;
    MusicAnalyser music_;
    std::vector<float> window_;     // analysisFrames of the mono mix, when the pass uses them
    std::vector<float> musicRows_;  // the music texture's two rows
    FftTextures fftTextures_;
    OwnedTexture noise_, checker_, placeholder_;
    PassTargets targets_;
    ComputeImages compute_;
    TextureCopy copy_;
    PassGlState glState_;
    bool missingBufferReported_[shaderChannelCount] = {};
    bool readsCube_[shaderChannelCount] = {};  // the channel is a cube map (samplerCube)

    // What a seek restores.
    bool started_ = false;
    float lastStart_ = 0.0f;
    float lastLocal_ = 0.0f;
    int64_t frame_ = 0;
};

}  // namespace Demo
