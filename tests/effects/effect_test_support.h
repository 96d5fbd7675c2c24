// Effects of the primitive table, created through the factory as the loader creates them.
#pragma once

#include "effects/primitive_effect_types.h"
#include "platform/gl_api.h"
#include "script/effect_factory.h"
#include "support/headless_gl.h"

#include <array>
#include <memory>

namespace effecttest {

using Params = std::array<float, 100>;

inline void renderEffect(int id, Params& p, float localTime = 0.5f, float duration = 1.0f) {
    Demo::registerPrimitiveEffectTypes();
    std::unique_ptr<Demo::Effect> effect(Demo::createEffect(id));
    ASSERT_NE(effect, nullptr) << "id " << id;
    effect->render(p.data(), localTime, 0.016f, 0.0f, duration);
}

inline void renderEffect(int id) {
    Params p{};
    renderEffect(id, p);
}

}  // namespace effecttest
