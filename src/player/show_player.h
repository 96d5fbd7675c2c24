// The start-up every program that plays a show shares (the players, lamina capture, the scene
// benchmark, the authoring tools): the effect tables registered, the 800 x 600 demo window or
// an offscreen context, the extension check, a show folder loaded, and one frame drawn.
//
// What differs between those programs stays with them: the clock (real or stepping), the
// message sink and the audio mode are chosen before a ShowPlayer is made.
#pragma once

#include "script/system.h"

#include <filesystem>
#include <string>

namespace Demo {

// Shows are made for this window: the state-reset effects set an 800 x 600 viewport.
constexpr int showWidth = 800;
constexpr int showHeight = 600;
// The players play demo time 0 to this.
constexpr float showEndTime = 219.0f;

struct PlayerOptions {
    bool fullscreen = false;  // switch the display to 800 x 600 at 32 bits
    bool offscreen = false;   // SDL's offscreen driver: a real GL context without a display
};

class ShowPlayer {
public:
    // Registers every effect type and opens the window. hasContext() tells whether it worked;
    // the failure has been shown as a message.
    explicit ShowPlayer(const PlayerOptions& options = {});
    // Tears the presentation and the window down, then returns to the working directory that
    // loadShow left.
    ~ShowPlayer();
    ShowPlayer(const ShowPlayer&) = delete;
    ShowPlayer& operator=(const ShowPlayer&) = delete;

    bool hasContext() const { return system_.hasContext(); }
    System& system() { return system_; }

    // Makes folder the working directory, since a show names its files relative to its own
    // folder, and loads its demo.demo. A folder that does not exist reads as CannotRead.
    LoadResult loadShow(const std::string& folder);
    // Makes folder the working directory without loading anything, for programs that build
    // the presentation themselves. False when the folder cannot be entered.
    bool enterFolder(const std::string& folder);

    // Demo time of the first frame when playback starts at `from`: the file's offset added.
    float startTime(float from) const { return from + system_.timeOffset; }

    // One whole frame at demo time t: the screen cleared, then System::drawFrame. Presenting
    // is the caller's.
    void drawFrame(float t, float frameTime);

    // The real-clock loop of System::play.
    void play(float from, float to) { system_.play(from, to); }

private:
    System system_;
    std::filesystem::path returnDir_;  // empty until loadShow changes directory
};

}  // namespace Demo
