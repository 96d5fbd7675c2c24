#include "shaders/shader_effect_text.h"

#include "script/timeline.h"

#include <cstring>
#include <set>

namespace Demo {
namespace {

bool isIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdentifierChar(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }

// A name GLSL accepts for a uniform of ours: an identifier that is not reserved (gl_ and a
// double underscore belong to the implementation) and not longer than anyone would type.
bool isUniformName(const std::string& name) {
    if (name.empty() || name.size() > 64 || !isIdentifierStart(name[0])) return false;
    for (char c : name)
        if (!isIdentifierChar(c)) return false;
    return name.compare(0, 3, "gl_") != 0 && name.find("__") == std::string::npos;
}

int componentsOf(const std::string& type) {
    if (type == "float") return 1;
    if (type == "vec2") return 2;
    if (type == "vec3") return 3;
    if (type == "vec4") return 4;
    return 0;
}

// "W×H" or "WxH", each side 1 to maxShaderTargetSize.
bool readSize(const std::string& value, int32_t& width, int32_t& height) {
    size_t split = value.find("\xC3\x97");  // U+00D7, the multiplication sign
    size_t after = split + 2;
    if (split == std::string::npos) {
        split = value.find_first_of("xX");
        after = split + 1;
    }
    if (split == std::string::npos || split == 0 || after >= value.size()) return false;
    auto side = [](const std::string& digits, int32_t& out) {
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out = std::stoi(digits);
        return out >= 1 && out <= maxShaderTargetSize;
    };
    return side(value.substr(0, split), width) && side(value.substr(after), height);
}

const char* const channelKinds =
    "expected a picture's path (data/NAME.png or .jpg), spectrum, sync, keyboard, self, buffer:NAME or cube:";

bool readChannel(const std::string& value, ShaderChannel& channel, std::string& problem) {
    channel = ShaderChannel{};
    if (value.empty()) return true;
    if (value == "spectrum") return channel.kind = ChannelKind::Spectrum, true;
    if (value == "sync") return channel.kind = ChannelKind::Sync, true;
    if (value == "self") return channel.kind = ChannelKind::Self, true;
    if (value == "keyboard") return channel.kind = ChannelKind::Keyboard, true;
    if (value.compare(0, 5, "cube:") == 0) {
        channel.kind = ChannelKind::Cube;
        channel.name = value.substr(5);
        if (channel.name.compare(0, 7, "buffer:") == 0) {
            channel.kind = ChannelKind::CubeBuffer;
            channel.name = channel.name.substr(7);
            if (channel.name.empty()) return problem = "a buffer needs a name (cube:buffer:NAME)", false;
        }
        return true;
    }
    if (value.compare(0, 7, "buffer:") == 0) {
        channel.kind = ChannelKind::Buffer;
        channel.name = value.substr(7);
        if (channel.name.empty()) return problem = "a buffer needs a name (buffer:NAME)", false;
        return true;
    }
    // A word with no folder and no extension, or a "kind:" not known, is a mistyped kind
    // rather than a picture's path.
    const size_t colon = value.find(':');
    if (colon != std::string::npos && value.find('/') > colon)
        return problem = "\"" + value.substr(0, colon + 1) + "\" is not a kind of channel; " + channelKinds, false;
    if (value.find_first_of("/.") == std::string::npos)
        return problem = "\"" + value + "\" is not a kind of channel; " + channelKinds, false;
    channel.kind = ChannelKind::Picture;
    channel.name = value;
    return true;
}

// The channel a key such as "Channel2" or "Wrap0" names after its stem, or -1.
int channelOfKey(const std::string& key, const char* stem) {
    const size_t n = std::strlen(stem);
    if (key.size() != n + 1 || key.compare(0, n, stem) != 0) return -1;
    const char digit = key[n];
    return digit >= '0' && digit < '0' + shaderChannelCount ? digit - '0' : -1;
}

}  // namespace

ChannelSampling channelSampling(const ShaderChannel& channel) {
    ChannelSampling s;
    switch (channel.kind) {
    case ChannelKind::Picture: s = {ChannelFilter::Mipmap, ChannelWrap::Repeat, true}; break;
    case ChannelKind::Cube: s.filter = ChannelFilter::Mipmap; break;
    case ChannelKind::Sync: s.filter = ChannelFilter::Nearest; break;
    case ChannelKind::Keyboard: s.filter = ChannelFilter::Nearest; break;
    default: break;
    }
    if (channel.filter != ChannelFilter::Default) s.filter = channel.filter;
    if (channel.wrap != ChannelWrap::Default) s.wrap = channel.wrap;
    if (channel.flip != ChannelFlip::Default) s.upright = channel.flip == ChannelFlip::Yes;
    return s;
}

bool ShaderEffectText::readsSelf() const {
    for (const ShaderChannel& c : channels)
        if (c.kind == ChannelKind::Self) return true;
    return false;
}

ShaderEffectText readShaderEffectText(const char* text, ShaderEffectKind kind) {
    ShaderEffectText out;
    std::set<std::string> uniformNames;
    std::set<std::string> seenKeys;
    int32_t nextParam = 0;
    const char* at = text ? text : "";
    for (int lineNumber = 1; *at; ++lineNumber) {
        const char* end = std::strchr(at, '\n');
        std::string line = end ? std::string(at, end) : std::string(at);
        at = end ? end + 1 : at + line.size();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;

        auto problem = [&](const std::string& what) {
            out.problems.push_back("line " + std::to_string(lineNumber) + ": " + line + ": " + what);
        };
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            problem("expected KEY=VALUE");
            continue;
        }
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key != "Uniform" && !seenKeys.insert(key).second) {
            problem("given twice");
            continue;
        }

        if (key == "Fragment") {
            out.fragmentPath = value;
        } else if (key == "Vertex" && kind == ShaderEffectKind::Bind) {
            out.vertexPath = value;
        } else if (key == "Common" && kind == ShaderEffectKind::Pass) {
            if (value.empty()) problem("expected the path of a GLSL file");
            out.commonPath = value;
        } else if (const int n = channelOfKey(key, "Channel"); n >= 0) {
            std::string why;
            ShaderChannel& channel = out.channels[n];
            const ShaderChannel sampling = channel;  // a Filter/Wrap/Flip line may come first
            if (!readChannel(value, channel, why)) problem(why);
            else if (kind == ShaderEffectKind::Bind && channel.kind == ChannelKind::Self)
                problem("only a full-screen pass has an output of its own to read");
            channel.filter = sampling.filter;
            channel.wrap = sampling.wrap;
            channel.flip = sampling.flip;
        } else if (const int f = channelOfKey(key, "Filter"); f >= 0) {
            ChannelFilter& filter = out.channels[f].filter;
            if (value == "nearest") filter = ChannelFilter::Nearest;
            else if (value == "linear") filter = ChannelFilter::Linear;
            else if (value == "mipmap") filter = ChannelFilter::Mipmap;
            else problem("expected nearest, linear or mipmap");
        } else if (const int w = channelOfKey(key, "Wrap"); w >= 0) {
            ChannelWrap& wrap = out.channels[w].wrap;
            if (value == "clamp") wrap = ChannelWrap::Clamp;
            else if (value == "repeat") wrap = ChannelWrap::Repeat;
            else problem("expected clamp or repeat");
        } else if (const int v = channelOfKey(key, "Flip"); v >= 0) {
            ChannelFlip& flip = out.channels[v].flip;
            if (value == "yes") flip = ChannelFlip::Yes;
            else if (value == "no") flip = ChannelFlip::No;
            else problem("expected yes or no");
        } else if (key == "Cube" && kind == ShaderEffectKind::Pass) {
            if (value == "1") out.cube = true;
            else if (value == "0") out.cube = false;
            else problem("expected 1 or 0");
        } else if (key == "Format" && kind == ShaderEffectKind::Pass) {
            if (value == "float") out.format = BufferFormat::Float;
            else if (value == "half") out.format = BufferFormat::Half;
            else problem("expected float or half");
        } else if (key == "Target" && kind == ShaderEffectKind::Pass) {
            if (value.empty()) problem("a target needs a name");
            out.target = value;
        } else if (key == "Size" && kind == ShaderEffectKind::Pass) {
            if (!readSize(value, out.targetWidth, out.targetHeight))
                problem("expected WIDTH×HEIGHT, each from 1 to " + std::to_string(maxShaderTargetSize));
        } else if (key == "Blend" && kind == ShaderEffectKind::Pass) {
            if (value == "off") out.blend = PassBlend::Off;
            else if (value == "alpha") out.blend = PassBlend::Alpha;
            else if (value == "add") out.blend = PassBlend::Add;
            else problem("expected off, alpha or add");
        } else if (key == "Uniform") {
            const size_t colon = value.find(':');
            const std::string name = value.substr(0, colon);
            const int components = colon == std::string::npos ? 0 : componentsOf(value.substr(colon + 1));
            if (!isUniformName(name)) problem("\"" + name + "\" is not a name a uniform can have");
            else if (components == 0) problem("expected NAME:float, NAME:vec2, NAME:vec3 or NAME:vec4");
            else if (!uniformNames.insert(name).second) problem("the uniform \"" + name + "\" is declared twice");
            else if (nextParam + components > eventParamCount)
                problem("the uniforms need more than the event's " + std::to_string(eventParamCount) + " parameters");
            else {
                out.uniforms.push_back({name, components, nextParam});
                nextParam += components;
            }
        } else {
            problem("not a key of this effect");
        }
    }
    if (out.fragmentPath.empty()) out.problems.push_back("no Fragment= file");
    if (kind == ShaderEffectKind::Bind && out.vertexPath.empty()) out.problems.push_back("no Vertex= file");
    if (out.targetWidth && out.target.empty()) out.problems.push_back("Size= is the size of a Target=");
    if (out.cube && out.target.empty()) out.problems.push_back("Cube=1 makes a Target= a cube map");
    if (out.cube && out.targetWidth &&
        (out.targetWidth != out.targetHeight || out.targetWidth > maxCubeTargetSize))
        out.problems.push_back("a cube map's Size= is square, at most " + std::to_string(maxCubeTargetSize) +
                               " a side");
    for (int i = 0; i < shaderChannelCount; ++i)
        if (out.channels[i].flip != ChannelFlip::Default && out.channels[i].kind != ChannelKind::Picture)
            out.problems.push_back("Flip" + std::to_string(i) + "= turns a picture; Channel" +
                                   std::to_string(i) + " is not a picture");
    return out;
}

}  // namespace Demo
