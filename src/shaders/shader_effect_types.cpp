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

const EffectType shaderTypes[] = {
    {shaderTypeId, "shader", makeEffect<ShaderPassEffect>, {}, uniformParams<ShaderEffectKind::Pass>},
    {bindShaderTypeId, "bind-shader", makeEffect<BindShaderEffect>, {}, uniformParams<ShaderEffectKind::Bind>},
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
