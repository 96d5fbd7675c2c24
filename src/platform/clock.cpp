// The real and the stepping clock behind clockCounter / clockFrequency.
#include "platform/platform.h"

#include <SDL.h>

namespace platform {
namespace {

struct ClockState {
    bool stepping = false;
    int64_t steppingFrequency = 1;
    int64_t steppingTicks = 0;
    bool haveOrigin = false;
    uint64_t realOrigin = 0;
};

ClockState clockState;

}  // namespace

int64_t clockFrequency() {
    if (clockState.stepping) return clockState.steppingFrequency;
    return static_cast<int64_t>(SDL_GetPerformanceFrequency());
}

int64_t clockCounter() {
    if (clockState.stepping) return clockState.steppingTicks;
    uint64_t now = SDL_GetPerformanceCounter();
    if (!clockState.haveOrigin) {
        // Counting from the first reading keeps second values small: a float of seconds
        // since boot would lose milliseconds after a few days of uptime.
        clockState.realOrigin = now;
        clockState.haveOrigin = true;
    }
    return static_cast<int64_t>(now - clockState.realOrigin);
}

void useRealClock() { clockState.stepping = false; }

void useSteppingClock(int64_t ticksPerSecond) {
    clockState.stepping = true;
    clockState.steppingFrequency = ticksPerSecond > 0 ? ticksPerSecond : 1;
    clockState.steppingTicks = 0;
}

void stepClock(int64_t ticks) {
    if (clockState.stepping) clockState.steppingTicks += ticks;
}

bool isSteppingClock() { return clockState.stepping; }

}  // namespace platform
