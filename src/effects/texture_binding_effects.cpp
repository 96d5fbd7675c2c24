/*
 * Loads up to three textures named in the parameter text and binds them on each render. init
 * clears all three slots before reading the keys, so a later init keeps nothing from an earlier
 * one.
 */
#include "effects/binding_effects.h"

#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "script/find_param.h"

#include <initializer_list>

namespace Demo {

namespace {

// Also rejects a string whose first character is a NUL, which c_str() would present as empty.
bool given(const std::string& value) { return !value.empty() && value[0] != '\0'; }

}  // namespace

TextureBindingEffect::TextureBindingEffect() = default;
TextureBindingEffect::~TextureBindingEffect() = default;

void TextureBindingEffect::init(const char* paramText) {
    texture0.reset();
    texture1.reset();
    texture2.reset();
    // Every key is looked up before anything loads.
    const std::string path0 = findParam(paramText, "Texture0");
    const std::string path1 = findParam(paramText, "Texture1");
    const std::string path2 = findParam(paramText, "Texture2");
    // The slots are independent: Texture1 may be given without Texture0.
    if (given(path0)) texture0 = std::make_unique<Texture>(path0.c_str());
    if (given(path1)) texture1 = std::make_unique<Texture>(path1.c_str());
    if (given(path2)) texture2 = std::make_unique<Texture>(path2.c_str());
}

void TextureBindingEffect::render(float*, float, float, float, float) {
    // Texturing is enabled even when no slot is filled.
    glEnable(GL_TEXTURE_2D);
    for (Texture* texture : {texture0.get(), texture1.get(), texture2.get()})
        if (texture) texture->bind();
}

}  // namespace Demo
