// Wall-clock seconds from the platform clock, for the loading screen and the player's frames.
#pragma once

#include <cstdint>

namespace Demo {

class DemoTimer {
public:
    DemoTimer();  // starts the timer

    // Starts again from now: elapsed counts from here, and so does the next delta.
    void reset();
    // Seconds since the last start or reset; moves no mark.
    float elapsed();
    // Seconds since the last delta (or start, or reset). The mark for the next delta is read
    // a moment after this result, so that moment is counted in neither.
    float delta();

private:
    float secondsNow();

    int64_t counter = 0;          // scratch: the last raw reading
    int64_t frequency = 0;        // ticks per second, read once
    float secondsPerTick = 0.0f;
    float startMark = 0.0f;       // absolute seconds, rounded to float, at the last start/reset
    float lastElapsed = 0.0f;
    float lastMark = 0.0f;        // absolute seconds, rounded to float, at the last delta
};

}  // namespace Demo
