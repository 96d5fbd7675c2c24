#include "effects/primitive_effect_types.h"

#include "effects/binding_effects.h"
#include "effects/mesh_effect.h"
#include "script/effect_factory.h"

#include <vector>

namespace Demo {

void registerPrimitiveEffectTypes() {
    // One line per class: {id, name, makeEffect<Class>}.
    static const std::vector<EffectType> types = {
        {15, "bind-textures", makeEffect<TextureBindingEffect>},
        {21, "bind-vertex-program", makeEffect<VertexProgramBindingEffect>},
        {23, "bind-fragment-program", makeEffect<FragmentProgramBindingEffect>},
        {33, "textured-rectangle", makeEffect<TexturedRectangleEffect>},
        {40, "mesh", makeEffect<MeshEffect>},
    };
    registerEffectTypes(types.data(), types.size());
}

}  // namespace Demo
