#include "shaders/shadertoy_source.h"

#include "shaders/glsl_tokens.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace Demo {

const ShadertoyUniform shadertoyUniforms[] = {
    {"vec3", "iResolution", ""},
    {"float", "iTime", ""},
    {"float", "iTimeDelta", ""},
    {"int", "iFrame", ""},
    {"float", "iFrameRate", ""},
    {"sampler2D", "iChannel0", ""},
    {"sampler2D", "iChannel1", ""},
    {"sampler2D", "iChannel2", ""},
    {"sampler2D", "iChannel3", ""},
    {"vec3", "iChannelResolution", "[4]"},
    {"float", "iChannelTime", "[4]"},
    {"vec4", "iMouse", ""},
    {"vec4", "iDate", ""},
    {"float", "iSampleRate", ""},
    {"float", "laminaShowTime", ""},
    {"vec2", "laminaViewportOrigin", ""},
};
const int shadertoyUniformCount = int(sizeof shadertoyUniforms / sizeof shadertoyUniforms[0]);

const char* const shadertoyVersionLine = "#version 450 compatibility";
const char* const shadertoyWrapperName = "(shadertoy wrapper)";

namespace {

// Words GLSL 4.50 reserves and GLSL ES 3.00 does not (as Mesa compiles them).
const char* const desktopOnlyWords[] = {
    "buffer", "shared", "precise", "samplerCubeArray", "samplerCubeArrayShadow",
    "isamplerCubeArray", "usamplerCubeArray",
};

std::string userText(const ShaderSource& user) {
    std::string text;
    for (const SourcePiece& piece : user.pieces) text += piece.text;
    return text;
}

// Whether a line of text is `#define name ...` (blanks allowed around the #).
bool definesMacro(const std::string& text, std::string_view name) {
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        auto skipBlanks = [&line] {
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        };
        skipBlanks();
        if (line.empty() || line.front() != '#') continue;
        line.remove_prefix(1);
        skipBlanks();
        if (line.compare(0, 6, "define") != 0) continue;
        line.remove_prefix(6);
        if (line.empty() || (line.front() != ' ' && line.front() != '\t')) continue;
        skipBlanks();
        if (line.compare(0, name.size(), name) == 0 &&
            (line.size() == name.size() || !(std::isalnum(static_cast<unsigned char>(line[name.size()])) ||
                                             line[name.size()] == '_')))
            return true;
    }
    return false;
}

}  // namespace

ShaderSource shadertoyFragment(const ShaderSource& user) {
    if (!user.ok()) return user;
    ShaderSource out = user;
    out.versionLine = shadertoyVersionLine;
    const int wrapper = out.sources.add(shadertoyWrapperName);
    if (wrapper < 0) {
        out.pieces.clear();
        out.problems.push_back({user.sources.path(0), 0,
                                "too many files to add the Shadertoy uniforms"});
        return out;
    }
    out.sources.setVersionOrigin(wrapper, 1);

    const std::string text = userText(user);
    const std::vector<std::string_view> tokens = glslTokens(text);
    SourcePiece before{wrapper, 2, {}};
    int lines = 0;
    for (const char* word : desktopOnlyWords) {
        before.text += std::string("#define ") + word + " lamina_" + word + "\n";
        ++lines;
    }
    // As Shadertoy defines it: sources choose their costlier paths on it. A source that
    // defines it itself keeps its own (a second definition would not compile).
    if (!definesMacro(text, "HW_PERFORMANCE")) {
        before.text += "#define HW_PERFORMANCE 1\n";
        ++lines;
    }
    for (const ShadertoyUniform& u : shadertoyUniforms) {
        if (declaresUniform(tokens, u.name)) continue;
        before.text += std::string("uniform ") + u.type + " " + u.name + u.arraySize + ";\n";
        ++lines;
    }
    before.text += "layout(location = 0) out vec4 laminaFragColour;\n";
    ++lines;
    const SourcePiece after{
        wrapper, before.firstLine + lines,
        "void main() { mainImage(laminaFragColour, gl_FragCoord.xy - laminaViewportOrigin); }\n"};
    out.pieces.insert(out.pieces.begin(), before);
    out.pieces.push_back(after);
    return out;
}

}  // namespace Demo
