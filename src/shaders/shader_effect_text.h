// The parameter text of the GLSL effects, read without GL: the script compiler checks it and
// names the event parameters it declares, and the effects build from it.
//
//   Fragment=FILE            the fragment source (required)
//   Vertex=FILE              the vertex source (required by bind-shader, refused by shader)
//   Common=FILE              GLSL put in front of the fragment source (Shadertoy's Common
//                            tab), shared by the passes that name it; shader only
//   Channel0= .. Channel3=   what iChannelN / texTexN sample: empty, a picture under data/,
//                            "spectrum", "sync", "keyboard", "buffer:NAME" or "self"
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

enum class ChannelKind { None, Picture, Spectrum, Sync, Buffer, Self, Keyboard };

struct ShaderChannel {
    ChannelKind kind = ChannelKind::None;
    std::string name;  // the picture's path, or the buffer's name
};

struct ShaderUniform {
    std::string name;
    int32_t components = 1;  // 1 float, 2 vec2, 3 vec3, 4 vec4
    int32_t first = 0;       // its first event parameter
};

enum class PassBlend { Off, Alpha, Add };

constexpr int shaderChannelCount = 4;
constexpr int maxShaderTargetSize = 4096;  // per side, in pixels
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
