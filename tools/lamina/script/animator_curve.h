// One animator's values over event-local time, evaluated as the player evaluates it: the
// random generator from the state a run starts in, one draw per evaluation that has a random
// component, and the sync channels as the caller gives them. `lamina script curve` prints
// these values; the studio draws them.
#pragma once

#include "script/timeline.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace lamina {

// Called before each evaluation with its local time and the channel array (syncChannelCount
// floats, zero at first) to set the channels that time reads.
using CurveChannels = std::function<void(float localTime, float* channels)>;

// count values at local times from, from + step, ... (each time rounded to a float, as the
// player's local time is). The program's generator is left in the state it was found in.
// channels may be empty: the channels keep what `fixed` holds (null: all 0).
std::vector<std::pair<float, float>> sampleAnimator(const Demo::ParamAnimator& animator, double from, double step,
                                                    size_t count, const float* fixed = nullptr,
                                                    const CurveChannels& channels = {});

}  // namespace lamina
