#include "scenes/scene_gl_helpers.h"

#include "script/system.h"

namespace Demo {

float sceneSyncChannel(const System* system, int channel) {
    return system && system->syncChannels ? system->syncChannels[channel] : 0.0f;
}

}  // namespace Demo
