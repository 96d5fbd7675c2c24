/*
 * Delegates registration entirely to the primitive effect types' own registration function.
 */
#include "scenes/all_effect_types.h"

#include "effects/primitive_effect_types.h"

namespace Demo {

void registerAllEffectTypes() {
    registerPrimitiveEffectTypes();
}

}  // namespace Demo
