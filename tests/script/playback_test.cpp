/*
 * Runs System::play on a stepping clock and checks which effects are called, in what order and
 * with which times and parameters. A test fills the system's arrays through the fixture's setters
 * and then plays, while the recorders append their calls to one shared list. The clock moves only
 * when Stepper renders, so its event must be active in every frame; otherwise time would stand
 * still and play would never reach its end time.
 */
#include "platform/platform.h"
#include "script/system.h"
#include "shell/demo_timer.h"
#include "support/headless_gl.h"

#include <string>
#include <vector>

namespace {

// Holds the arguments of one call. The first parameter is copied at that moment, so it shows
// whether an animator had already written it.
struct Call {
    std::string what;  // "<name> update" or "<name> render"
    float localTime, frameTime, startTime, duration, param0;
};

// Shared by the recorders of a test, so it gives the order of calls across effects; SetUp empties
// it.
std::vector<Call> calls;

struct Recorder : Demo::Effect {
    explicit Recorder(std::string n) : name(std::move(n)) {}
    void update(float* p, float localTime, float frameTime, float start, float duration) override {
        calls.push_back({name + " update", localTime, frameTime, start, duration, p[0]});
    }
    void render(float* p, float localTime, float frameTime, float start, float duration) override {
        calls.push_back({name + " render", localTime, frameTime, start, duration, p[0]});
    }
    std::string name;
};

// Moves the stepping clock on by one tick per frame, and holds Escape on a chosen frame.
struct Stepper : Demo::Effect {
    int frames = 0;
    // frames is at least 1 when compared, so -1 never matches and Escape stays up.
    int escapeOnFrame = -1;
    void render(float*, float, float, float, float) override {
        // Escape goes down in the middle of a frame, which is still finished; play stops before
        // the next one.
        if (++frames == escapeOnFrame) platform::setEscapeHeld(true);
        platform::stepClock(1);
    }
};

// A stepping clock of 8 ticks per second: frame k plays at t = k / 8 exactly.
class Playback : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        platform::useSteppingClock(8);
        // Renewed after the clock is switched, so that it starts on the stepping clock.
        system->timer = Demo::DemoTimer();
        calls.clear();
    }
    void TearDown() override {
        // Escape and the clock are platform-wide state and would otherwise carry over into the
        // next test.
        platform::setEscapeHeld(false);
        platform::useRealClock();
        HeadlessGLTest::TearDown();
    }
    // Effects: the stepper at index 0, then one Recorder per name.
    void setEffects(const std::vector<std::string>& names) {
        system->effectCount = static_cast<int32_t>(names.size() + 1);
        // The arrays and effects are made with new because the system's destructor deletes the
        // effects. Call this once per test: it replaces the pointer without freeing an earlier
        // array.
        system->effects = new Demo::Effect*[names.size() + 1];
        system->effects[0] = stepper = new Stepper;
        for (size_t i = 0; i < names.size(); ++i) system->effects[i + 1] = new Recorder(names[i]);
    }
    // The stepper's event runs on layer 15 for the whole test, after every recorder.
    void setEvents(std::vector<Demo::TimelineEvent> list) {
        Demo::TimelineEvent step;
        // Active from -1000 to 2000, which covers the times used here, including the offset of 30.
        // It is added last so that the caller's events keep their positions, by which animators
        // refer to them.
        step.start = -1000, step.duration = 3000, step.layer = 15, step.effectIndex = 0;
        list.push_back(step);
        system->eventCount = static_cast<int32_t>(list.size());
        system->events = new Demo::TimelineEvent*[list.size()];
        for (size_t i = 0; i < list.size(); ++i) system->events[i] = new Demo::TimelineEvent(list[i]);
    }
    void setAnimators(const std::vector<Demo::ParamAnimator>& list) {
        system->animatorCount = static_cast<int32_t>(list.size());
        system->animators = new Demo::ParamAnimator*[list.size()];
        for (size_t i = 0; i < list.size(); ++i) system->animators[i] = new Demo::ParamAnimator(list[i]);
    }
    // Recorders count from 1 in effect, since index 0 is the stepper.
    static Demo::TimelineEvent event(float start, float duration, int layer, int effect) {
        Demo::TimelineEvent e;
        e.start = start, e.duration = duration, e.layer = layer, e.effectIndex = effect;
        return e;
    }
    std::vector<std::string> order() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.what);
        return out;
    }
    Stepper* stepper = nullptr;
};

TEST_F(Playback, UpdatesThenRendersLayerByLayerInFileOrder) {
    setEffects({"a", "b", "c"});
    // Layer 0 holds b twice and layer 2 holds a and then c, so that is the order within each pass.
    // The last three events are skipped: layers 16 and -1 lie outside 0 to 15, and there is no
    // effect 99.
    setEvents({event(-1, 10, 2, 1), event(-1, 10, 0, 2), event(-1, 10, 2, 3), event(-1, 10, 0, 2),
               event(-1, 10, 16, 1), event(-1, 10, -1, 1), event(-1, 10, 1, 99)});
    stepper->escapeOnFrame = 1;  // one frame, at t = 0
    system->play(0.0f, 10.0f);
    EXPECT_EQ(order(), (std::vector<std::string>{"b update", "b update", "a update", "c update",
                                                 "b render", "b render", "a render", "c render"}));
    EXPECT_EQ(stepper->frames, 1);
}

TEST_F(Playback, PlaysStrictlyInsideEachEventUntilTheFrameThatReachesTheEnd) {
    setEffects({"a"});
    setEvents({event(0.25f, 0.25f, 0, 1)});  // active only at t = 0.375
    uint64_t swapsBefore = platform::swapCount();
    system->play(0.0f, 1.0f);
    // Frames at t = 0, 0.125, ..., 1.0: the frame that reaches the end time is still drawn.
    EXPECT_EQ(stepper->frames, 9);
    EXPECT_EQ(platform::swapCount() - swapsBefore, 9u);
    // One active frame gives one update and one render. Local time is 0.375 - 0.25 = 0.125, and
    // the frame time is one tick, 1/8.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].localTime, 0.125f);
    EXPECT_EQ(calls[1].frameTime, 0.125f);
    EXPECT_EQ(calls[1].startTime, 0.25f);
    EXPECT_EQ(calls[1].duration, 0.25f);
}

TEST_F(Playback, AddsTheTimeOffsetAndFloorsTheFrameTime) {
    setEffects({"a"});
    setEvents({event(29.5f, 1, 0, 1)});
    system->timeOffset = 30.0f;
    system->play(0.0f, 30.1f);  // the first frame (frame time 0) is at t = 30
    ASSERT_GE(calls.size(), 2u);
    // 30 - 29.5 = 0.5. The clock has not moved before the first frame, so its frame time of 0 is
    // raised to 0.001, while later frames get the full tick.
    EXPECT_EQ(calls[0].localTime, 0.5f);
    EXPECT_EQ(calls[0].frameTime, 0.001f);
    EXPECT_EQ(calls.back().frameTime, 0.125f);
}

TEST_F(Playback, EndsAtOnceOnAnEndTimeOfZeroOrAHeldEscape) {
    setEffects({"a"});
    setEvents({event(-1, 10, 0, 1)});
    uint64_t swapsBefore = platform::swapCount();
    // An end time of 0 draws nothing, although a frame that reaches a later end time is drawn.
    system->play(0.0f, 0.0f);
    // Held before play starts, Escape ends it before the first frame.
    platform::setEscapeHeld(true);
    system->play(0.0f, 10.0f);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(platform::swapCount(), swapsBefore);

    platform::setEscapeHeld(false);
    stepper->escapeOnFrame = 3;
    system->play(0.0f, 10.0f);
    EXPECT_EQ(stepper->frames, 3);
}

TEST_F(Playback, AnimatorsWriteBeforeEffectsRunAndOnlyWhileTheirEventIsActive) {
    setEffects({"a", "b"});
    setEvents({event(-1, 10, 0, 1), event(5, 10, 0, 2)});
    // At t = 0 event 0 is active and event 1, which starts at 5, is not. The first two animators
    // write the same parameter, so the recorder must see 2 and not 1.
    Demo::ParamAnimator first, second, inactive, outOfRange;
    first.eventIndex = 0, first.baseValue = 1, first.outputScale = 1;
    second = first;
    second.baseValue = 2;  // the later animator on the same entry wins
    inactive.eventIndex = 1, inactive.baseValue = 7, inactive.outputScale = 1;
    outOfRange = first;
    outOfRange.paramIndex = 100;
    Demo::ParamAnimator badEvent = first;
    // There are only three events, counting the stepper's, so this animator and the one with
    // parameter 100 must be skipped without writing anywhere.
    badEvent.eventIndex = 9;
    setAnimators({first, second, inactive, outOfRange, badEvent});
    stepper->escapeOnFrame = 1;
    system->play(0.0f, 10.0f);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].what, "a update");
    EXPECT_EQ(calls[0].param0, 2.0f);
    // The animator of the inactive event would have written 7 here.
    EXPECT_EQ(system->events[1]->params[0], 0.0f);
}

}  // namespace
