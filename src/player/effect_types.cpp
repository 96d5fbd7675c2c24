#include "player/effect_types.h"

#include "audio/audio_effect_types.h"
#include "effects/primitive_effect_types.h"
#include "scenes/scene_effect_types.h"
#include "shaders/shader_effect_types.h"
#include "shaders/shader_pass_effect.h"
#include "tracks/track_effect_types.h"

namespace Demo {

void registerAllEffectTypes() {
    registerPrimitiveEffectTypes();
    registerAudioEffectTypes();
    registerSceneEffectTypes();
    registerShaderEffectTypes();
    registerTrackEffectTypes();
}

size_t maxEffectStateBytes() { return ShaderPassEffect::maxStateBytes(); }

}  // namespace Demo
