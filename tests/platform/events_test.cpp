#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

class EventQueue : public ::testing::Test {
protected:
    void SetUp() override {
        platform::selectVideoDriver(platform::VideoDriver::Offscreen);
        ASSERT_TRUE(platform::openVideo());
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
        if (expected.type == platform::EventType::KeyDown) {
            EXPECT_EQ(got.keyCode, expected.keyCode);
        }
    }
    platform::Event none;
    EXPECT_FALSE(platform::pollEvent(none));
}

TEST_F(EventQueue, EscapeCanBeHeldWithoutAKeyboard) {
    EXPECT_FALSE(platform::isEscapeDown());
    platform::setEscapeHeld(true);
    EXPECT_TRUE(platform::isEscapeDown());
    platform::setEscapeHeld(false);
    EXPECT_FALSE(platform::isEscapeDown());
}
