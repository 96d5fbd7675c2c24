#include "scenes/scene_effect_types.h"

#include "scenes/bands_scene.h"
#include "scenes/cloth_scene.h"
#include "scenes/credits_scene.h"
#include "scenes/fur_sphere_scene.h"
#include "scenes/ripple_pool_scene.h"
#include "scenes/slime_paint_scene.h"
#include "script/effect_factory.h"

#include <vector>

namespace Demo {

void registerSceneEffectTypes() {
    // One line per class: {id, name, makeEffect<Class>}.
    static const std::vector<EffectType> types = {
        {62, "ripple-pool-scene", makeEffect<RipplePoolScene>},
        {63, "bands-scene", makeEffect<BandsScene>},
        {64, "fur-sphere-scene", makeEffect<FurSphereScene>},
        {65, "slime-paint-scene", makeEffect<SlimePaintScene>},
        {66, "cloth-scene", makeEffect<ClothScene>},
        {67, "credits-scene", makeEffect<CreditsScene>},
    };
    registerEffectTypes(types.data(), types.size());
}

}  // namespace Demo
