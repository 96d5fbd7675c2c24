// The player: demo_windowed and demo_fullscreen are built from this file and differ only in
// LAMINA_FULLSCREEN. It takes no arguments; everything it plays comes from files in the
// working directory: "data/load.ogg", "data/loading.png" and "demo.demo".
#include "audio/sound.h"
#include "gfx/texture.h"
#include "platform/platform.h"
#include "player/show_player.h"
#include "player/start_up.h"
#include "shell/demo_timer.h"
#include "shell/gl_window.h"

#include <chrono>
#include <thread>

#ifndef LAMINA_FULLSCREEN
#define LAMINA_FULLSCREEN 0
#endif

namespace {

constexpr bool fullscreen = LAMINA_FULLSCREEN != 0;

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

    Demo::StartUpSteps steps;
    steps.loadShow = [&] { player.loadShow("."); };
    steps.stopTune = [&] { Demo::stopStream(loadingTune); };
    steps.play = [&] { player.play(0.0f, Demo::showEndTime); };
    // The short sleeps only spare the CPU.
    steps.waitInHold = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    // Escape or closing the window during start-up skips straight to teardown.
    Demo::runStartUp(loadingPicture, timer, steps);
    return 0;
}
