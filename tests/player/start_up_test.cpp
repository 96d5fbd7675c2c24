// The players' start-up on a stepping clock: the loading frames, the hold until 33 s, the fade
// and playback, and Escape or a closed window ending whichever of them is running.
#include "gfx/texture.h"
#include "platform/platform.h"
#include "player/start_up.h"
#include "shell/demo_timer.h"
#include "support/headless_gl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int64_t ticksPerSecond = 1000;

void drainEvents() {
    platform::Event e;
    while (platform::pollEvent(e)) {}
}

// What a run did: the steps in order, the swaps, and the clock when the hold ended.
struct StartUpRun {
    Demo::StartUpEnd end = Demo::StartUpEnd::Played;
    std::vector<std::string> steps;
    uint64_t swaps = 0;
    int64_t tickAtStopOrEnd = -1;
};

enum class When { BeforeStart, LoadingFrame50, DuringLoad, HoldAt10s, FadeFrame20, Never };

// Posts the event from inside the given swap, so the frame after it takes it.
struct PostAt {
    int swap = -1;
    platform::Event event;
    int swaps = 0;
};

StartUpRun runWith(When when, platform::Event event) {
    drainEvents();
    platform::useSteppingClock(ticksPerSecond);
    Demo::Texture picture(8, 8);
    Demo::DemoTimer timer;
    StartUpRun run;
    const uint64_t swapsBefore = platform::swapCount();

    PostAt post;
    if (when == When::LoadingFrame50) post = {50, event};
    if (when == When::FadeFrame20) post = {Demo::loadingFrames + 20, event};
    if (when == When::BeforeStart) platform::postEvent(event);
    platform::setPresentHook(
        [](void* user) {
            auto* p = static_cast<PostAt*>(user);
            if (++p->swaps == p->swap) platform::postEvent(p->event);
        },
        &post);

    Demo::StartUpSteps steps;
    steps.loadShow = [&] {
        run.steps.push_back("load");
        if (when == When::DuringLoad) platform::postEvent(event);
    };
    steps.stopTune = [&] {
        run.steps.push_back("stop tune");
        run.tickAtStopOrEnd = platform::clockCounter();
    };
    steps.play = [&] { run.steps.push_back("play"); };
    steps.waitInHold = [&] {
        platform::stepClock(1);
        if (when == When::HoldAt10s && platform::clockCounter() == 10 * ticksPerSecond)
            platform::postEvent(event);
    };
    run.end = Demo::runStartUp(picture, timer, steps);
    platform::setPresentHook(nullptr, nullptr);
    run.swaps = platform::swapCount() - swapsBefore;
    if (run.tickAtStopOrEnd < 0) run.tickAtStopOrEnd = platform::clockCounter();
    platform::useRealClock();
    drainEvents();
    return run;
}

class StartUp : public testsupport::HeadlessGLTest {};

}  // namespace

// With nothing pressed every timing stays: 200 loading frames, the load, a hold that ends
// exactly at 33 s, the tune stopped, 200 fade frames and playback. A key other than Escape
// changes nothing.
TEST_F(StartUp, RunsEveryPhaseWithItsTimings) {
    for (const platform::Event event : {platform::Event{platform::EventType::Other, 0},
                                        platform::Event{platform::EventType::KeyDown, 'a'}}) {
        const StartUpRun run = runWith(event.type == platform::EventType::Other ? When::Never : When::HoldAt10s, event);
        EXPECT_EQ(run.end, Demo::StartUpEnd::Played);
        EXPECT_EQ(run.steps, (std::vector<std::string>{"load", "stop tune", "play"}));
        EXPECT_EQ(run.swaps, uint64_t(Demo::loadingFrames + Demo::fadeFrames));
        EXPECT_EQ(run.tickAtStopOrEnd, 33 * ticksPerSecond);
    }
}

// Escape, a closed window or the quit message end the phase they arrive in; nothing after it
// runs, and the hold ends at once rather than at 33 s. The quit that Escape or closing posts
// may queue behind an event the window system adds, hence a few frames' slack.
TEST_F(StartUp, EscapeOrClosingEndsThePhaseItArrivesIn) {
    using platform::EventType;
    const platform::Event escape{EventType::KeyDown, platform::keys::escape};
    const platform::Event close{EventType::WindowClose, 0};
    const platform::Event quit{EventType::Quit, 0};
    const struct {
        When when;
        platform::Event event;
        Demo::StartUpEnd end;
        std::vector<std::string> steps;
        uint64_t maxSwaps;
        int64_t maxTick;
    } cases[] = {
        {When::BeforeStart, quit, Demo::StartUpEnd::QuitWhileLoading, {}, 0, 0},
        {When::BeforeStart, escape, Demo::StartUpEnd::QuitWhileLoading, {}, 4, 0},
        {When::LoadingFrame50, close, Demo::StartUpEnd::QuitWhileLoading, {}, 54, 0},
        {When::DuringLoad, escape, Demo::StartUpEnd::QuitInHold, {"load"}, 200, 4},
        {When::HoldAt10s, close, Demo::StartUpEnd::QuitInHold, {"load"}, 200, 10 * ticksPerSecond + 4},
        {When::HoldAt10s, quit, Demo::StartUpEnd::QuitInHold, {"load"}, 200, 10 * ticksPerSecond + 4},
        {When::FadeFrame20, escape, Demo::StartUpEnd::QuitInFade, {"load", "stop tune"}, 224,
         33 * ticksPerSecond},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        const StartUpRun run = runWith(c.when, c.event);
        EXPECT_EQ(run.end, c.end);
        EXPECT_EQ(run.steps, c.steps);
        EXPECT_LE(run.swaps, c.maxSwaps);
        EXPECT_LE(run.tickAtStopOrEnd, c.maxTick);
        if (c.when == When::FadeFrame20) EXPECT_GE(run.swaps, uint64_t(Demo::loadingFrames + 20));
        if (c.when == When::DuringLoad || c.when == When::HoldAt10s)
            EXPECT_EQ(run.swaps, uint64_t(Demo::loadingFrames));
    }
}
