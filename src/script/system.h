// The one object of a running presentation: effects, timeline, animators, sync channels and
// the frame timer. Constructing it opens the demo window with a current GL context.
#pragma once

#include "script/demo_file.h"
#include "script/effect.h"
#include "script/timeline.h"
#include "shell/demo_timer.h"

#include <cstdint>
#include <vector>

namespace Demo {

// What System::load made of a demo file. Anything but Loaded leaves the previous presentation
// in place; the reason has been shown as a message.
enum class LoadResult { Loaded, CannotRead, WrongVersion };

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

    // Reads the demo file, creating and initialising every effect. Damage short of an
    // unreadable file or a wrong version is reported and what could be read is loaded. The
    // messages do not name the file: each comes with one line on stderr that does and says
    // what is wrong (file_problem.h).
    LoadResult load(const char* fileName);

    // Replaces the presentation with the script's time offset, events and animators over
    // `effects`, which are created and initialised already and become the system's (index i
    // of the script's events is effects[i]). Effects of the old presentation that are not
    // among them are deleted. Reports nothing: the caller has checked the script.
    void install(const DemoScript& script, const std::vector<Effect*>& newEffects);

    // One frame at demo time t (seconds, offset included) that follows the previous one by
    // frameTime seconds: every animator, then the updates of the active events, then their
    // renders, layers 0 to 15. Draws over whatever the frame buffer holds.
    void drawFrame(float t, float frameTime);

    // The same frame without drawing: the animators and updates as drawFrame runs them, and
    // each active effect's advance in place of its render. Leaves every effect, the sync
    // channels and the random generator as drawFrame would, provided
    // canAdvanceWithoutDrawing(t) holds.
    void advanceFrame(float t, float frameTime);
    // Whether every effect active at t can advance without drawing.
    bool canAdvanceWithoutDrawing(float t) const;

    // Plays demo time from startTime until endTime or until Escape is held, on the timer's
    // clock: each frame clears the screen, draws and presents.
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

private:
    void deletePresentation();
    void runFrame(float t, float frameTime, bool draw);
    // The script's events and animators as the presentation's own copies.
    void copyTimeline(const DemoScript& script);
};

}  // namespace Demo
