#include "shaders/shader_effect_types.h"

#include "script/effect_factory.h"
#include "shaders/bind_shader_effect.h"
#include "shaders/event_uniforms.h"
#include "shaders/shader_effect_text.h"
#include "shaders/shader_pass_effect.h"

namespace Demo {
namespace {

// The event parameters a shader effect's Uniform= lines declare; any problem of the text
// refuses it, so a script that compiles has texts the effects can build from.
template <ShaderEffectKind kind>
bool uniformParams(const char* text, std::vector<TextParam>& params, std::string& problem) {
    const ShaderEffectText read = readShaderEffectText(text, kind);
    if (!read.ok()) {
        problem = read.problems.front();
        return false;
    }
    for (const ShaderUniform& u : read.uniforms) params.push_back({u.name, u.first, u.components});
    return true;
}

// The keys shader_effect_text.h reads for each kind.
#define LAMINA_SHADER_CHANNEL(n)                                                                   \
    {"Channel" #n, false, false, false,                                                            \
     "what iChannel" #n " samples: a picture under data/, spectrum, sync, keyboard, buffer:NAME, "  \
     "self, cube:FACES, cube: or cube:buffer:NAME"}
#define LAMINA_SHADER_SAMPLING(key, about)                                                         \
    {key "0", false, false, false, about}, {key "1", false, false, false, about},                  \
        {key "2", false, false, false, about}, {key "3", false, false, false, about}
#define LAMINA_SHADER_CHANNELS                                                                     \
    LAMINA_SHADER_CHANNEL(0), LAMINA_SHADER_CHANNEL(1), LAMINA_SHADER_CHANNEL(2), LAMINA_SHADER_CHANNEL(3), \
        LAMINA_SHADER_SAMPLING("Filter", "how that channel is sampled: nearest, linear or mipmap"),    \
        LAMINA_SHADER_SAMPLING("Wrap", "that channel outside 0..1: clamp or repeat"),                   \
        LAMINA_SHADER_SAMPLING("Flip", "yes or no: a picture on that channel upright or not")
const EffectTextKey shaderPassKeys[] = {
    {"Fragment", true, true, false, "the fragment source (a Shadertoy mainImage or a Bonzomatic main)"},
    {"Common", true, false, false, "GLSL put in front of the fragment source (Shadertoy's Common tab)"},
    LAMINA_SHADER_CHANNELS,
    {"Target", false, false, false, "draw into the offscreen buffer of this name"},
    {"Size", false, false, false, "that buffer's WxH (default: the viewport's)"},
    {"Uniform", false, false, true, "NAME:TYPE (float, vec2, vec3, vec4): a named event parameter"},
    {"Blend", false, false, false, "off, alpha or add"},
    {"Format", false, false, false, "the buffers: float (RGBA 32-bit, default) or half (16-bit)"},
    {"Cube", false, false, false, "1: the Target is a cube map drawn by mainCubemap"},
};
const EffectTextKey bindShaderKeys[] = {
    {"Vertex", true, true, false, "the vertex source"},
    {"Fragment", true, true, false, "the fragment source"},
    LAMINA_SHADER_CHANNELS,
    {"Uniform", false, false, true, "NAME:TYPE (float, vec2, vec3, vec4): a named event parameter"},
};
#undef LAMINA_SHADER_CHANNELS
#undef LAMINA_SHADER_SAMPLING
#undef LAMINA_SHADER_CHANNEL

const EffectType shaderTypes[] = {
    {shaderTypeId, "shader", makeEffect<ShaderPassEffect>, {}, uniformParams<ShaderEffectKind::Pass>, shaderPassKeys},
    {bindShaderTypeId, "bind-shader", makeEffect<BindShaderEffect>, {}, uniformParams<ShaderEffectKind::Bind>,
     bindShaderKeys},
    {71, "shader-off", makeEffect<ShaderOffEffect>},
};

}  // namespace

std::vector<ProgramTexts> programTextsOfEffect(int32_t typeId, const std::string& paramText) {
    if (typeId != shaderTypeId && typeId != bindShaderTypeId) return {};
    const ShaderEffectKind kind = typeId == shaderTypeId ? ShaderEffectKind::Pass : ShaderEffectKind::Bind;
    const ShaderEffectText text = readShaderEffectText(paramText.c_str(), kind);
    if (!text.ok()) return {};
    const std::vector<UniformDeclaration> declarations = uniformDeclarations(text.uniforms);
    ProgramTexts texts = kind == ShaderEffectKind::Pass
                             ? passProgramTexts(text.fragmentPath, text.commonPath, declarations)
                             : meshProgramTexts(text.vertexPath, text.fragmentPath, declarations);
    if (!texts.ok()) return {};
    return {std::move(texts)};
}

void registerShaderEffectTypes() { registerEffectTypes(shaderTypes, sizeof shaderTypes / sizeof shaderTypes[0]); }

}  // namespace Demo
