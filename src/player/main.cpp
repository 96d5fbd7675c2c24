// The player: demo_windowed and demo_fullscreen are built from this file and differ only in
// LAMINA_FULLSCREEN. It takes no arguments; everything it plays comes from files in the
// working directory: "data/load.ogg", "data/loading.png" and "demo.demo".
#include "audio/sound.h"
#include "gfx/texture.h"
#include "platform/gl_api.h"
#include "platform/platform.h"
#include "player/show_player.h"
#include "shell/demo_timer.h"
#include "shell/gl_window.h"

#include <chrono>
#include <thread>

#ifndef LAMINA_FULLSCREEN
#define LAMINA_FULLSCREEN 0
#endif

namespace {

constexpr bool fullscreen = LAMINA_FULLSCREEN != 0;
constexpr int loadingFrames = 200;
constexpr int fadeFrames = 200;
constexpr float loadingScreenSeconds = 33.0f;

void drawLoadingPicture(Demo::Texture& picture) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    picture.drawScreenQuad(0.0f, 0.0f, 800.0f, 600.0f);
}

}  // namespace

int main() {
    platform::setMessageSink(platform::MessageSink::ModalBox);

    Demo::PlayerOptions options;
    options.fullscreen = fullscreen;
    Demo::ShowPlayer player(options);
    // The failure has been shown; without a context nothing can be drawn.
    if (!player.hasContext()) return 0;

    Demo::initSound(Demo::windowHandle);
    Demo::StreamHandle loadingTune = Demo::openStream("data/load.ogg");
    Demo::playStream(0.0);

    Demo::Texture loadingPicture("data/loading.png");
    Demo::DemoTimer timer;

    // Closing the window (or Escape in it) during start-up skips straight to teardown.
    bool quit = false;
    for (int frame = 0; frame < loadingFrames && !quit; ++frame) {
        drawLoadingPicture(loadingPicture);
        quit = !Demo::pumpMessage();
        glDisable(GL_BLEND);
    }
    if (quit) return 0;

    player.loadShow(".");

    // Hold the loading screen until 33 s after the timer started. Nothing is drawn or handled
    // meanwhile; the short sleeps only spare the CPU.
    while (timer.elapsed() < loadingScreenSeconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Demo::stopStream(loadingTune);

    for (int frame = 0; frame < fadeFrames && !quit; ++frame) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1.0f, 1.0f, 1.0f, static_cast<float>(fadeFrames - frame) * 0.005f);
        loadingPicture.drawScreenQuad(0.0f, 0.0f, 800.0f, 600.0f);
        quit = !Demo::pumpMessage();
    }
    // Playback begins with the fade's state: blending on, colour (1, 1, 1, 0.005), the picture
    // bound.
    if (!quit) player.play(0.0f, Demo::showEndTime);
    return 0;
}
