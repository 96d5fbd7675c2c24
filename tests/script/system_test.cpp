/*
 * Tests the lifetime of a System: construction opens the window and starts with empty tables, and
 * destruction closes the window and deletes the effects it holds. The window's handle and size are
 * globals in Demo, so the tests let one System end before the next begins.
 */
#include "platform/platform.h"
#include "script/system.h"
#include "shell/gl_window.h"
#include "support/headless_gl.h"

namespace {

int effectsDeleted = 0;

// Counts in its destructor, so it also shows that deleting through an Effect pointer runs the
// derived destructor.
struct CountingEffect : Demo::Effect {
    ~CountingEffect() override { ++effectsDeleted; }
};

}  // namespace

TEST(DemoSystem, StartsEmptyWithZeroedSyncChannelsAndAWindow) {
    testsupport::useHeadlessPlatform();
    platform::clearRecordedMessages();
    {
        Demo::System system(nullptr, true, 800, 600, 32, false);
        EXPECT_TRUE(system.hasContext());
        EXPECT_EQ(system.effectCount, 0);
        EXPECT_EQ(system.eventCount, 0);
        EXPECT_EQ(system.animatorCount, 0);
        EXPECT_EQ(system.timeOffset, 0.0f);
        ASSERT_NE(system.syncChannels, nullptr);
        for (int i = 0; i < Demo::syncChannelCount; ++i) ASSERT_EQ(system.syncChannels[i], 0.0f);
        EXPECT_NE(Demo::windowHandle, nullptr);
    }
    EXPECT_FALSE(Demo::glReady) << "destruction closes the window";
    EXPECT_EQ(Demo::windowHandle, nullptr);
    EXPECT_TRUE(platform::recordedMessages().empty());
}

TEST(DemoSystem, DestructionDeletesEveryEffectAndEvent) {
    testsupport::useHeadlessPlatform();
    effectsDeleted = 0;
    {
        Demo::System system(nullptr, false, 320, 200, 32, false);
        // The system takes over the array and its effects, so they come from new. The null in the
        // middle must be tolerated: three slots give two deletions.
        system.effects = new Demo::Effect*[3]{new CountingEffect, nullptr, new CountingEffect};
        system.effectCount = 3;
        system.events = new Demo::TimelineEvent*[1]{new Demo::TimelineEvent};
        system.eventCount = 1;
        EXPECT_EQ(Demo::windowWidth, 320);
        EXPECT_EQ(Demo::windowHeight, 200);
    }
    EXPECT_EQ(effectsDeleted, 2);
}

TEST(DemoSystem, ASecondSystemGetsAFreshWindow) {
    testsupport::useHeadlessPlatform();
    { Demo::System first(nullptr, false, 800, 600, 32, false); }
    // The first system is already destroyed at its closing brace, so the size read below belongs
    // to this one.
    Demo::System second(nullptr, false, 640, 480, 16, false);
    EXPECT_TRUE(second.hasContext());
    EXPECT_EQ(Demo::windowWidth, 640);
}
