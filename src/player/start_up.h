// The players' start-up once the window is open and the loading tune plays: the loading
// picture for 200 frames, the show loaded, the loading screen held until 33 s after the timer
// started, the tune stopped, the picture faded out over 200 frames, then playback.
//
// Escape or closing the window ends the loading frames, the hold or the fade at once; what
// remains is skipped and the caller tears down. Nothing else changes a timing: the hold still
// draws nothing, and a load that outlasts 33 s goes straight to the fade.
#pragma once

#include <functional>

namespace Demo {

class DemoTimer;
class Texture;

constexpr int loadingFrames = 200;
constexpr int fadeFrames = 200;
constexpr float loadingScreenSeconds = 33.0f;

struct StartUpSteps {
    std::function<void()> loadShow;
    std::function<void()> stopTune;
    std::function<void()> play;
    // One turn of the hold's wait between two looks at the window's messages.
    std::function<void()> waitInHold;
};

enum class StartUpEnd { Played, QuitWhileLoading, QuitInHold, QuitInFade };

// timer counts from the moment the loading screen began.
StartUpEnd runStartUp(Texture& loadingPicture, DemoTimer& timer, const StartUpSteps& steps);

}  // namespace Demo
