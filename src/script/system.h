// The one object of a running presentation: effects, timeline, animators, sync channels and
// the frame timer. Constructing it opens the demo window with a current GL context.
#pragma once

#include "script/effect.h"
#include "script/timeline.h"
#include "shell/demo_timer.h"

#include <cstdint>

namespace Demo {

constexpr int syncChannelCount = 1024;
constexpr int spectrumChannelCount = 512;  // channels 0..511: the soundtrack spectrum
constexpr int midiChannelBase = 512;       // 512 + 2i and 513 + 2i: MIDI track i

class System {
public:
    // Opens the window through CGLWindow::initWindow with the title "QORA". Failures are
    // reported in message boxes; hasContext() tells whether drawing is possible.
    System(void* instance, bool preallocate, int width, int height, int bits, bool fullscreen);
    // Deletes the effects, then the events, then closes the window.
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Whether the window's GL context was created and is current.
    bool hasContext() const;

    // Reads the demo file, creating and initialising every effect.
    void load(const char* fileName);
    // Plays demo time from startTime until endTime or until Escape is held.
    void play(float startTime, float endTime);

    Effect** effects = nullptr;
    int32_t effectCount = 0;
    TimelineEvent** events = nullptr;
    int32_t eventCount = 0;
    ParamAnimator** animators = nullptr;
    int32_t animatorCount = 0;
    float* syncChannels = nullptr;  // syncChannelCount floats, zero at start
    void* instance = nullptr;
    DemoTimer timer;
    float timeOffset = 0.0f;  // seconds added to demo time, from the demo file
};

}  // namespace Demo
