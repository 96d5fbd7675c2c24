// Where a show's time line ends. Every time a live session is given (seeks, loops, the
// start time, the keys, a sync editor's rows) is held between 0 and this end, so no input can
// make it play, or lay checkpoints, further than the show goes.
#pragma once

#include "player/show_player.h"
#include "script/demo_file.h"

namespace lamina {

constexpr double playersEndSeconds = Demo::showEndTime;
// No event stretches a show further than this: an hour of frames is already more than any
// seek should have to play through.
constexpr double maxShowSeconds = 3600.0;

// The later of the players' end and the end of the last event, at most maxShowSeconds;
// events whose end is not a finite number do not count.
double showEndSeconds(const Demo::DemoScript& script);

}  // namespace lamina
