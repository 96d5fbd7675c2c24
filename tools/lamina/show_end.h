// Where a show's time line ends for the tools. Every time a live session is given (seeks,
// loops, the start time, the keys, a sync editor's rows) is held between 0 and this end, a
// capture's range lies within it and ends there unless told otherwise, and the timeline
// picture ends there, so that no input can make a tool play, or lay checkpoints, further than
// the show goes. The players play to their fixed end whatever the show holds.
#pragma once

#include "script/demo_file.h"

namespace lamina {

// No event stretches a show further than this: an hour of frames is already more than any
// seek should have to play through.
constexpr double maxShowSeconds = 3600.0;

// The end of the show's last event, the one that starts last (of those that start together,
// the one that ends last), from 0 to maxShowSeconds; 0 for a show without events. Events
// that run from the start to the players' end to hold the screen black after the show's
// picture (a clear, a reset) start early and so do not stretch it. Events whose start or end
// is not a finite number do not count.
double showEndSeconds(const Demo::DemoScript& script);

}  // namespace lamina
