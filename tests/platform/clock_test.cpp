#include "platform/platform.h"

#include <gtest/gtest.h>

TEST(SteppingClock, MovesOnlyWhenStepped) {
    platform::useSteppingClock(1000);
    EXPECT_TRUE(platform::isSteppingClock());
    EXPECT_EQ(platform::clockFrequency(), 1000);
    EXPECT_EQ(platform::clockCounter(), 0);
    EXPECT_EQ(platform::clockCounter(), 0);
    platform::stepClock(250);
    platform::stepClock(5);
    EXPECT_EQ(platform::clockCounter(), 255);
    platform::useSteppingClock(60);  // restarting resets the count
    EXPECT_EQ(platform::clockCounter(), 0);
    platform::useRealClock();
}

TEST(RealClock, CountsUpFromItsOriginAndIgnoresSteps) {
    platform::useRealClock();
    int64_t first = platform::clockCounter();
    platform::stepClock(1000000000);
    int64_t second = platform::clockCounter();
    EXPECT_GE(first, 0);
    EXPECT_GE(second, first);
    // Counted from the process's first reading, so it is small (well under an hour here).
    EXPECT_LT(static_cast<double>(second) / platform::clockFrequency(), 3600.0);
}
