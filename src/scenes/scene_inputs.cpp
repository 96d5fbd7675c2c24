/*
 * Checks each pointer before following it, so callers may pass null; a channel number must be
 * valid, as it goes unchecked.
 */
#include "scenes/scene_inputs.h"

#include "gfx/ebr_mesh.h"
#include "script/system.h"

namespace Demo {

float syncChannel(const System* system, int channel) {
    return system && system->syncChannels ? system->syncChannels[channel] : 0.0f;
}

EbrPart* firstPart(const EbrMesh* mesh) {
    return mesh && mesh->partCount > 0 ? mesh->parts[0] : nullptr;
}

}  // namespace Demo
