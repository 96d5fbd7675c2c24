/*
 * Posts events by hand and checks that polling hands them back one at a time, in posting order,
 * with key code and Shift intact. The tests share a fixture that selects the offscreen driver,
 * opens video and empties the queue before the body runs. Escape's held state is set and read
 * directly, apart from the queue.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

class EventQueue : public ::testing::Test {
protected:
    void SetUp() override {
        platform::selectVideoDriver(platform::VideoDriver::Offscreen);
        ASSERT_TRUE(platform::openVideo());
        // Anything queued while video opened is polled away, so a test's first poll returns what
        // that test posted.
        platform::Event drained;
        while (platform::pollEvent(drained)) {}
    }
    void TearDown() override { platform::closeVideo(); }
};

}  // namespace

TEST_F(EventQueue, TakesOneEventPerPollInOrder) {
    const platform::Event posted[] = {
        {platform::EventType::Other, 0},
        {platform::EventType::KeyDown, 27},
        {platform::EventType::KeyDown, 'a'},
        {platform::EventType::WindowClose, 0},
        {platform::EventType::Quit, 0},
    };
    for (const auto& e : posted) platform::postEvent(e);
    for (const auto& expected : posted) {
        platform::Event got;
        ASSERT_TRUE(platform::pollEvent(got));
        EXPECT_EQ(got.type, expected.type);
        // Only key events have their code compared; for the other types the queue may return any
        // value there.
        if (expected.type == platform::EventType::KeyDown) {
            EXPECT_EQ(got.keyCode, expected.keyCode);
        }
    }
    // Five posts and five polls must leave nothing; a sixth successful poll would mean an event
    // was duplicated or added.
    platform::Event none;
    EXPECT_FALSE(platform::pollEvent(none));
}

// The keys the live window reads arrive with their codes and the state of Shift; printable
// keys are their characters.
TEST_F(EventQueue, KeysArriveWithTheirCodeAndShift) {
    const struct {
        int keyCode;
        bool shift;
    } cases[] = {
        {platform::keys::escape, false}, {platform::keys::left, false},
        {platform::keys::right, true},   {platform::keys::up, false},
        {platform::keys::down, true},    {platform::keys::pageUp, false},
        {platform::keys::pageDown, true}, {platform::keys::home, false},
        {platform::keys::end, true},     {platform::keys::f5, false},
        {'[', false}, {']', true}, {'-', false}, {'=', true}, {'.', false},
        {'a', false}, {'z', true}, {' ', false}, {'0', true},
    };
    // All 19 are posted before the first poll, so a Shift state that leaked into a neighbouring
    // event would show.
    for (const auto& c : cases)
        platform::postEvent({platform::EventType::KeyDown, c.keyCode, c.shift});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyCode);
        platform::Event got;
        ASSERT_TRUE(platform::pollEvent(got));
        EXPECT_EQ(got.type, platform::EventType::KeyDown);
        EXPECT_EQ(got.keyCode, c.keyCode);
        EXPECT_EQ(got.shift, c.shift);
    }
    // Named keys are none of the characters.
    for (int key : {platform::keys::left, platform::keys::right, platform::keys::up,
                    platform::keys::down, platform::keys::pageUp, platform::keys::pageDown,
                    platform::keys::home, platform::keys::end, platform::keys::f5})
        EXPECT_GT(key, 0x10FFFF);
}

TEST_F(EventQueue, EscapeCanBeHeldWithoutAKeyboard) {
    EXPECT_FALSE(platform::isEscapeDown());
    platform::setEscapeHeld(true);
    EXPECT_TRUE(platform::isEscapeDown());
    platform::setEscapeHeld(false);
    EXPECT_FALSE(platform::isEscapeDown());
}
