#include "player/start_up.h"

#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "shell/demo_timer.h"
#include "shell/gl_window.h"

namespace Demo {
namespace {

// Black, then the picture over the whole window with its own alpha times the current colour.
void drawLoadingPicture(Texture& picture) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    picture.drawScreenQuad(0.0f, 0.0f, 800.0f, 600.0f);
}

}  // namespace

StartUpEnd runStartUp(Texture& loadingPicture, DemoTimer& timer, const StartUpSteps& steps) {
    // The current colour is not set: the picture is drawn in GL's opaque white.
    for (int frame = 0; frame < loadingFrames; ++frame) {
        drawLoadingPicture(loadingPicture);
        const bool quit = !pumpMessage();
        glDisable(GL_BLEND);
        if (quit) return StartUpEnd::QuitWhileLoading;
    }

    if (steps.loadShow) steps.loadShow();

    // Nothing is drawn while the screen holds; the messages that arrive are still served, so
    // the window can be closed.
    while (timer.elapsed() < loadingScreenSeconds) {
        if (!serviceMessage()) return StartUpEnd::QuitInHold;
        if (steps.waitInHold) steps.waitInHold();
    }
    if (steps.stopTune) steps.stopTune();

    for (int frame = 0; frame < fadeFrames; ++frame) {
        glColor4f(1.0f, 1.0f, 1.0f, static_cast<float>(fadeFrames - frame) * 0.005f);
        drawLoadingPicture(loadingPicture);
        if (!pumpMessage()) return StartUpEnd::QuitInFade;
    }
    // Playback begins with the fade's state: blending on, colour (1, 1, 1, 0.005), the picture
    // bound.
    if (steps.play) steps.play();
    return StartUpEnd::Played;
}

}  // namespace Demo
