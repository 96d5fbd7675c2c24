// The parameter text of the GLSL effects, read without GL: the script compiler checks it and
// names the event parameters it declares, and the effects build from it.
//
//   Fragment=FILE            the fragment source (required)
//   Vertex=FILE              the vertex source (required by bind-shader, refused by shader)
//   Common=FILE              GLSL put in front of the fragment source (Shadertoy's Common
//                            tab), shared by the passes that name it; shader only
//   Channel0= .. Channel3=   what iChannelN / texTexN sample: empty, a picture under data/,
//                            "spectrum", "sync", "keyboard", "buffer:NAME", "self" or a cube map:
//                            "cube:FACES" (cube_textures.h), "cube:" alone, or
//                            "cube:buffer:NAME", what a pass with Target=NAME and Cube=1 draws
//   Filter0= .. Filter3=     how that channel is sampled: nearest, linear or mipmap (a
//                            buffer read with mipmap keeps levels: target_registry.h)
//   Wrap0= .. Wrap3=         clamp or repeat
//   Flip0= .. Flip3=         yes or no: whether a picture's top row is at t = 1 (upright)
//                            or at t = 0; a picture channel only
//                            (defaults by kind: channelSampling below)
//   Format=float|half        the pass's buffers: RGBA 32-bit float (default) or 16-bit
//   Cube=1                   the Target is a cube map of six faces of Size= (square, at most
//                            maxCubeTargetSize; default 1024), drawn by mainCubemap
//                            (cube_pass_source.h); Cube=0 is the default
//   Target=NAME              draw into the offscreen buffer NAME instead of the screen
//   Size=W×H                 that buffer's size ("x" also reads); default the viewport's
//   Uniform=NAME:TYPE        float, vec2, vec3 or vec4; any number of them, each a named
//                            event parameter, packed from params[0] in the order written
//   Blend=off|alpha|add      how a full-screen pass lies over what is drawn (default off)
#pragma once

#include <cstddef>

#include <cstdint>
#include <string>
#include <vector>

namespace Demo {

enum class ShaderEffectKind {
    Pass,  // `shader`: a full-screen fragment pass
    Bind,  // `bind-shader`: a vertex and fragment program for the layer's geometry
};

enum class ChannelKind { None, Picture, Spectrum, Sync, Buffer, Self, Cube, CubeBuffer, Keyboard };

enum class ChannelFilter { Default, Nearest, Linear, Mipmap };
enum class ChannelWrap { Default, Clamp, Repeat };
enum class ChannelFlip { Default, Yes, No };

struct ShaderChannel {
    ChannelKind kind = ChannelKind::None;
    std::string name;  // the picture's path, the buffer's name, or what a cube map is made of
    // As the text gives them; Default where it does not.
    ChannelFilter filter = ChannelFilter::Default;
    ChannelWrap wrap = ChannelWrap::Default;
    ChannelFlip flip = ChannelFlip::Default;
};

// How a channel is sampled once the defaults of its kind are filled in, as Shadertoy sets
// its inputs: a picture mipmap, repeat, upright; a cube map mipmap, clamp; a buffer (or self)
// linear, clamp; the spectrum linear, clamp; sync nearest, clamp.
struct ChannelSampling {
    ChannelFilter filter = ChannelFilter::Linear;
    ChannelWrap wrap = ChannelWrap::Clamp;
    bool upright = true;
};
ChannelSampling channelSampling(const ShaderChannel& channel);

enum class BufferFormat { Float, Half };  // RGBA32F, RGBA16F

struct ShaderUniform {
    std::string name;
    int32_t components = 1;  // 1 float, 2 vec2, 3 vec3, 4 vec4
    int32_t first = 0;       // its first event parameter
};

enum class PassBlend { Off, Alpha, Add };

constexpr int shaderChannelCount = 4;
constexpr int maxShaderTargetSize = 4096;  // per side, in pixels
constexpr int maxCubeTargetSize = 2048;    // a cube map target's face side
constexpr int defaultCubeTargetSize = 1024;  // as Shadertoy's cube map buffer
// The offscreen buffers and compute images all shader passes of a process may hold at once;
// a pass that would take the total past it is refused when it loads.
constexpr size_t shaderTargetBudgetBytes = size_t(2) << 30;

struct ShaderEffectText {
    std::string fragmentPath;
    std::string vertexPath;
    std::string commonPath;   // empty: none
    ShaderChannel channels[shaderChannelCount];
    std::string target;       // empty: the screen
    int32_t targetWidth = 0;  // 0: the viewport's size
    int32_t targetHeight = 0;
    std::vector<ShaderUniform> uniforms;
    PassBlend blend = PassBlend::Off;
    BufferFormat format = BufferFormat::Float;
    bool cube = false;  // Cube=1
    // Why the text cannot make a working effect, one line each ("line 3: Uniform=...: ...").
    std::vector<std::string> problems;

    bool ok() const { return problems.empty(); }
    // Whether a channel reads the pass's own previous output.
    bool readsSelf() const;
};

// Reads text as the effect of that kind takes it: lines key=value, ending in LF or CR LF.
// Unknown keys are problems, so a misspelt key is not silently ignored.
ShaderEffectText readShaderEffectText(const char* text, ShaderEffectKind kind);

}  // namespace Demo
