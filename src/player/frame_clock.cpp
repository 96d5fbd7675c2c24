#include "player/frame_clock.h"

namespace Demo {
namespace {

// DemoTimer's reading: ticks times the float seconds per tick, in extended precision.
long double reading(int64_t ticks, float secondsPerTick) {
    return static_cast<long double>(ticks) * static_cast<long double>(secondsPerTick);
}

}  // namespace

SteppedFrame steppedFrame(int64_t n, int64_t ticksPerSecond, float timeOffset, float from) {
    const float secondsPerTick =
        static_cast<float>(1.0 / static_cast<double>(ticksPerSecond > 0 ? ticksPerSecond : 1));
    // The timer was reset at tick 0, so its start mark is 0; the mark of the previous delta
    // is the previous tick's reading rounded to float.
    const float elapsed = static_cast<float>(reading(n, secondsPerTick));
    float frameTime = 0.0f;
    if (n > 0) {
        const float lastMark = static_cast<float>(reading(n - 1, secondsPerTick));
        frameTime = static_cast<float>(reading(n, secondsPerTick) - lastMark);
    }
    if (frameTime < 0.001f) frameTime = 0.001f;
    SteppedFrame frame;
    frame.time = elapsed + timeOffset + from;
    frame.frameTime = frameTime;
    return frame;
}

}  // namespace Demo
