#include "effects/binding_effects.h"

#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "script/find_param.h"

#include <initializer_list>

namespace Demo {

namespace {

// findParam's buffers are kept: the effect lives for the whole run.
bool given(const char* value) { return value[0] != '\0'; }

}  // namespace

void TextureBindingEffect::init(const char* paramText) {
    texture0 = texture1 = texture2 = nullptr;
    // Every key is looked up before anything loads.
    const char* path0 = findParam(paramText, "Texture0");
    const char* path1 = findParam(paramText, "Texture1");
    const char* path2 = findParam(paramText, "Texture2");
    if (given(path0)) texture0 = new Texture(path0);
    if (given(path1)) texture1 = new Texture(path1);
    if (given(path2)) texture2 = new Texture(path2);
}

void TextureBindingEffect::render(float*, float, float, float, float) {
    glEnable(GL_TEXTURE_2D);
    for (Texture* texture : {texture0, texture1, texture2})
        if (texture) texture->bind();
}

}  // namespace Demo
