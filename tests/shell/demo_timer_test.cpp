#include "platform/platform.h"
#include "shell/demo_timer.h"

#include <gtest/gtest.h>

namespace {

// A stepping clock of 1000 ticks per second: one tick is one millisecond.
class DemoTimerTest : public ::testing::Test {
protected:
    void SetUp() override { platform::useSteppingClock(1000); }
    void TearDown() override { platform::useRealClock(); }
    static void advanceMs(int ms) { platform::stepClock(ms); }
};

}  // namespace

TEST_F(DemoTimerTest, ElapsedCountsFromStartAndLeavesDeltaAlone) {
    Demo::DemoTimer timer;
    advanceMs(1500);
    EXPECT_NEAR(timer.elapsed(), 1.5f, 1e-6f);
    EXPECT_NEAR(timer.elapsed(), 1.5f, 1e-6f);  // moves no mark
    EXPECT_NEAR(timer.delta(), 1.5f, 1e-6f);    // measured from the start, not from elapsed
    advanceMs(20);
    EXPECT_NEAR(timer.delta(), 0.02f, 1e-6f);
    // Nothing passed since the last delta: only the float rounding of the mark remains.
    EXPECT_NEAR(timer.delta(), 0.0f, 1e-6f);
    EXPECT_NEAR(timer.elapsed(), 1.52f, 1e-6f);
}

TEST_F(DemoTimerTest, ResetRestartsElapsedAndDelta) {
    Demo::DemoTimer timer;
    advanceMs(5000);
    timer.reset();
    EXPECT_NEAR(timer.elapsed(), 0.0f, 1e-6f);
    advanceMs(250);
    EXPECT_NEAR(timer.elapsed(), 0.25f, 1e-6f);
    EXPECT_NEAR(timer.delta(), 0.25f, 1e-6f);
}

TEST_F(DemoTimerTest, MarksAreFloatsButTheSubtractionIsNot) {
    // At 2^24 + 1 seconds the float mark rounds to 2^24; the fresh reading does not, so the
    // difference keeps the lost second instead of collapsing to zero.
    platform::useSteppingClock(1);
    platform::stepClock((1 << 24) + 1);
    Demo::DemoTimer timer;
    EXPECT_EQ(timer.elapsed(), 1.0f);
    platform::stepClock(2);
    EXPECT_EQ(timer.elapsed(), 3.0f);
}

TEST(DemoTimerRealClock, SuccessiveReadingsDoNotGoBackwards) {
    platform::useRealClock();
    Demo::DemoTimer timer;
    float a = timer.elapsed();
    float b = timer.elapsed();
    EXPECT_GE(b, a);
    EXPECT_GE(timer.delta(), 0.0f);
    EXPECT_LT(timer.delta(), 0.5f);  // two deltas in quick succession: the second is near 0
}
