#include "shell/demo_timer.h"

#include "platform/platform.h"

namespace Demo {
namespace {

// The fresh reading is converted in extended precision; only the stored marks are floats.
long double readingSeconds(int64_t reading, float secondsPerTick) {
    return static_cast<long double>(reading) * static_cast<long double>(secondsPerTick);
}

}  // namespace

DemoTimer::DemoTimer() {
    frequency = platform::clockFrequency();
    secondsPerTick = static_cast<float>(1.0 / static_cast<double>(frequency));
    startMark = secondsNow();
    lastMark = secondsNow();
}

float DemoTimer::secondsNow() {
    counter = platform::clockCounter();
    return static_cast<float>(readingSeconds(counter, secondsPerTick));
}

void DemoTimer::reset() {
    startMark = secondsNow();
    lastMark = secondsNow();
}

float DemoTimer::elapsed() {
    counter = platform::clockCounter();
    lastElapsed = static_cast<float>(readingSeconds(counter, secondsPerTick) - startMark);
    return lastElapsed;
}

float DemoTimer::delta() {
    counter = platform::clockCounter();
    float result = static_cast<float>(readingSeconds(counter, secondsPerTick) - lastMark);
    lastMark = secondsNow();
    return result;
}

}  // namespace Demo
