// The frames of a show played on the stepping clock: the demo time and frame time that the
// play loop reads for frame n when the clock advances one tick per frame, as `lamina capture`
// runs it. A player that jumps between frames computes them here, so frame n is the same
// frame however it was reached.
#pragma once

#include <cstdint>

namespace Demo {

struct SteppedFrame {
    float time = 0.0f;       // demo time, the file's offset and the start included
    float frameTime = 0.0f;  // seconds since the previous frame, at least 0.001
};

// Frame n (from 0) of play(from, ...) on a stepping clock of ticksPerSecond ticks, started at
// tick 0 and stepped once after each frame, with the demo file's timeOffset. The values are
// the timer's own float roundings, not the exact multiples of 1 / ticksPerSecond.
SteppedFrame steppedFrame(int64_t n, int64_t ticksPerSecond, float timeOffset, float from);

}  // namespace Demo
