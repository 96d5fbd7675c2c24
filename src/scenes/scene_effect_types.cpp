/*
 * Gives the effect factory a table that ties each scene's id and name to the function that makes
 * it, so a scene can be created without its class being known to the caller.
 */
#include "scenes/scene_effect_types.h"

#include "scenes/bands_scene.h"
#include "scenes/cloth_scene.h"
#include "scenes/credits_scene.h"
#include "scenes/fur_sphere_scene.h"
#include "scenes/ripple_pool_scene.h"
#include "scenes/slime_paint_scene.h"
#include "script/effect_factory.h"

namespace Demo {
namespace {

// One line per class: {id, name, makeEffect<Class>}. The scenes read no event parameters.
const EffectType sceneEffectTypes[] = {
    {62, "ripple-pool-scene", makeEffect<RipplePoolScene>},
    {63, "bands-scene", makeEffect<BandsScene>},
    {64, "fur-sphere-scene", makeEffect<FurSphereScene>},
    {65, "slime-paint-scene", makeEffect<SlimePaintScene>},
    {66, "cloth-scene", makeEffect<ClothScene>},
    {67, "credits-scene", makeEffect<CreditsScene>},
};

}  // namespace

// The count comes from the array's own size, so a new row needs no other change here.
void registerSceneEffectTypes() {
    registerEffectTypes(sceneEffectTypes, sizeof sceneEffectTypes / sizeof sceneEffectTypes[0]);
}

}  // namespace Demo
