// The live playhead: position from the wall clock under play, pause, seek, speed and loop; and
// the names the live view shows, read from the TOML.
#include "live/playhead.h"
#include "live/script_names.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Playhead, MovesWithTheClockAtItsSpeedAndStandsStillWhilePaused) {
    lamina::Playhead head(60.0, 10.0, 100.0);
    EXPECT_DOUBLE_EQ(head.position(101.0), 70.0);  // one second: 60 frames
    head.setSpeed(2.0, 101.0);
    EXPECT_DOUBLE_EQ(head.position(102.0), 190.0);
    head.pause(102.0);
    EXPECT_DOUBLE_EQ(head.position(150.0), 190.0);
    head.seek(30.0, 150.0);
    EXPECT_DOUBLE_EQ(head.position(160.0), 30.0);
    head.resume(160.0);
    EXPECT_DOUBLE_EQ(head.position(160.5), 90.0);
    head.seek(-5.0, 170.0);  // never before frame 0
    head.pause(170.0);
    EXPECT_DOUBLE_EQ(head.position(170.0), 0.0);
}

TEST(Playhead, SpeedIsClampedAndALoopWrapsKeepingTheOvershoot) {
    lamina::Playhead head(60.0, 0.0, 0.0);
    const struct { double asked, kept; } speeds[] = {{0.1, 0.25}, {0.5, 0.5}, {9.0, 4.0}};
    for (const auto& s : speeds) {
        head.setSpeed(s.asked, 0.0);
        EXPECT_DOUBLE_EQ(head.speed(), s.kept);
    }
    head.setSpeed(1.0, 0.0);
    head.setLoop(std::make_pair(60.0, 120.0), 0.0);
    EXPECT_DOUBLE_EQ(head.position(1.5), 90.0);   // 90 is inside the loop
    EXPECT_DOUBLE_EQ(head.position(2.25), 75.0);  // 135 is 15 past the end
    EXPECT_DOUBLE_EQ(head.position(4.25), 75.0);  // 255: 135 past, modulo 60
    head.setLoop(std::make_pair(120.0, 60.0), 4.25);  // backwards: no loop
    EXPECT_FALSE(head.loop());
}

// Nothing moves the playhead past the show's last frame: not playing on, a seek, a start
// beyond it, a loop reaching past it, nor a reload that makes the show shorter.
TEST(Playhead, HeldBetweenZeroAndTheEnd) {
    lamina::Playhead head(60.0, 1e9, 0.0, 600.0);
    EXPECT_DOUBLE_EQ(head.position(0.0), 600.0);
    head.seek(100.0, 0.0);
    EXPECT_DOUBLE_EQ(head.position(100.0), 600.0) << "playing holds the end";
    const double seeks[] = {1e30, 601.0, std::numeric_limits<double>::infinity()};
    for (double to : seeks) {
        head.seek(to, 100.0);
        EXPECT_DOUBLE_EQ(head.position(100.0), 600.0) << to;
    }
    head.setLoop(std::make_pair(500.0, 1e12), 100.0);
    ASSERT_TRUE(head.loop());
    EXPECT_DOUBLE_EQ(head.loop()->second, 600.0);
    head.setLoop(std::make_pair(700.0, 900.0), 100.0);
    EXPECT_FALSE(head.loop()) << "a loop wholly past the end";
    head.seek(550.0, 100.0);
    head.setEnd(300.0, 100.0);
    EXPECT_DOUBLE_EQ(head.position(100.0), 300.0);
    head.setEnd(600.0, 100.0);
    head.setLoop(std::make_pair(100.0, 580.0), 100.0);
    head.setEnd(300.0, 100.0);
    ASSERT_TRUE(head.loop());
    EXPECT_DOUBLE_EQ(head.loop()->second, 300.0);
    EXPECT_DOUBLE_EQ(head.position(100.0), 100.0) << "at the loop's new end: back to its start";
}

TEST(ScriptNames, EffectsAndEventsByTheirTomlNamesAndTheTempo) {
    const std::string toml =
        "tempo = 132\n"
        "[[effect]]\nname = \"sky\"\ntype = \"fade\"\n"
        "[[effect]]\ntype = \"fade\"\n"
        "[[event]]\neffect = \"sky\"\n"
        "[[event]]\nname = \"flash\"\neffect = \"sky\"\n"
        "[[event]]\neffect = 1\n";
    const lamina::ScriptNames names = lamina::readScriptNames(toml);
    EXPECT_DOUBLE_EQ(names.tempo, 132.0);
    EXPECT_EQ(names.effects, (std::vector<std::string>{"sky", "#1"}));
    EXPECT_EQ(names.events, (std::vector<std::string>{"sky", "flash", "#1"}));
    EXPECT_TRUE(lamina::readScriptNames("not = = toml").events.empty());
}

}  // namespace
