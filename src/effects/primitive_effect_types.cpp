#include "effects/primitive_effect_types.h"

#include "script/effect_factory.h"

#include <vector>

namespace Demo {

void registerPrimitiveEffectTypes() {
    // One line per class: {id, name, makeEffect<Class>}.
    static const std::vector<EffectType> types = {
    };
    registerEffectTypes(types.data(), types.size());
}

}  // namespace Demo
