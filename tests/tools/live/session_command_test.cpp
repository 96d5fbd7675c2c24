#include "live/session_command.h"

#include "platform/platform.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

using lamina::LiveCommand;
using lamina::LiveCommandKind;
using lamina::parseLiveCommand;

namespace {

LiveCommand make(LiveCommandKind kind) {
    LiveCommand c;
    c.kind = kind;
    return c;
}
LiveCommand seek(double t) {
    LiveCommand c = make(LiveCommandKind::Seek);
    c.time = t;
    return c;
}
LiveCommand speed(double x) {
    LiveCommand c = make(LiveCommandKind::Speed);
    c.speed = x;
    return c;
}
LiveCommand loop(double a, double b) {
    LiveCommand c = make(LiveCommandKind::Loop);
    c.loopStart = a;
    c.loopEnd = b;
    return c;
}
LiveCommand shot(const char* path) {
    LiveCommand c = make(LiveCommandKind::Shot);
    c.path = path;
    return c;
}
LiveCommand beats(double n) {
    LiveCommand c = make(LiveCommandKind::Beats);
    c.count = n;
    return c;
}
LiveCommand event(int direction) {
    LiveCommand c = make(LiveCommandKind::Event);
    c.direction = direction;
    return c;
}
LiveCommand marker(int direction) {
    LiveCommand c = make(LiveCommandKind::Marker);
    c.direction = direction;
    return c;
}
LiveCommand waitReload(double seconds) {
    LiveCommand c = make(LiveCommandKind::WaitReload);
    c.waitSeconds = seconds;
    return c;
}

}  // namespace

TEST(LiveCommandParsing, EveryCommandWithItsArguments) {
    const struct {
        const char* line;
        LiveCommand expected;
    } cases[] = {
        {"pause", make(LiveCommandKind::Pause)},
        {"play", make(LiveCommandKind::Play)},
        {"step", make(LiveCommandKind::Step)},
        {"reload", make(LiveCommandKind::Reload)},
        {"quit", make(LiveCommandKind::Quit)},
        {"status", make(LiveCommandKind::Status)},
        {"toggle-play", make(LiveCommandKind::TogglePlay)},
        {"slower", make(LiveCommandKind::Slower)},
        {"faster", make(LiveCommandKind::Faster)},
        {"loop-toggle", make(LiveCommandKind::LoopToggle)},
        {"loop-in", make(LiveCommandKind::LoopIn)},
        {"loop-out", make(LiveCommandKind::LoopOut)},
        {"home", make(LiveCommandKind::Home)},
        {"cancel-seek", make(LiveCommandKind::CancelSeek)},
        {"hud", make(LiveCommandKind::Hud)},
        {"screenshot", make(LiveCommandKind::Screenshot)},
        {"beats -16", beats(-16)},
        {"beats 1", beats(1)},
        {"event -1", event(-1)},
        {"event 1", event(1)},
        {"marker -1", marker(-1)},
        {"marker 1", marker(1)},
        {"seek 12.5", seek(12.5)},
        {"seek 0", seek(0)},
        {"seek +3", seek(3)},
        {"seek .5", seek(0.5)},
        {"seek 7.", seek(7)},
        {"seek 1e2", seek(100)},
        {"seek 2.5E-1", seek(0.25)},
        {"seek -0", seek(0)},
        {"seek 000219", seek(219)},
        {"speed 0.25", speed(0.25)},
        {"speed 4", speed(4)},
        {"speed 1.5", speed(1.5)},
        {"loop 2 4.5", loop(2, 4.5)},
        {"loop 0 0.02", loop(0, 0.02)},
        {"loop off", make(LiveCommandKind::LoopOff)},
        {"shot out.png", shot("out.png")},
        {"shot my shots/frame 1.png", shot("my shots/frame 1.png")},
        {"shot\t/tmp/a\tb.png", shot("/tmp/a\tb.png")},
        {"shot off", shot("off")},
        {"wait-reload", waitReload(10)},
        {"wait-reload 2.5", waitReload(2.5)},
        {"wait-reload 600", waitReload(600)},
        {"wait-reload 86400", waitReload(86400)},
        // Whitespace around and between words.
        {"  pause  ", make(LiveCommandKind::Pause)},
        {"pause\r", make(LiveCommandKind::Pause)},
        {"\tseek\t3\t", seek(3)},
        {"seek    3", seek(3)},
        {"speed 2\r", speed(2)},
        {" loop  1   2 ", loop(1, 2)},
        {"loop \t off", make(LiveCommandKind::LoopOff)},
        {"   shot   spaced  name.png   \r", shot("spaced  name.png")},
        {" wait-reload\t0.5 ", waitReload(0.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        lamina::LiveCommandLine parsed = parseLiveCommand(c.line);
        ASSERT_TRUE(parsed.command.has_value()) << parsed.error;
        EXPECT_TRUE(parsed.error.empty());
        EXPECT_FALSE(parsed.blank());
        const LiveCommand& got = *parsed.command;
        EXPECT_EQ(got.kind, c.expected.kind);
        EXPECT_EQ(got.time, c.expected.time);
        EXPECT_FALSE(std::signbit(got.time));
        EXPECT_EQ(got.speed, c.expected.speed);
        EXPECT_EQ(got.loopStart, c.expected.loopStart);
        EXPECT_EQ(got.loopEnd, c.expected.loopEnd);
        EXPECT_EQ(got.waitSeconds, c.expected.waitSeconds);
        EXPECT_EQ(got.path, c.expected.path);
        EXPECT_EQ(got.count, c.expected.count);
        EXPECT_EQ(got.direction, c.expected.direction);
    }
}

TEST(LiveCommandParsing, EveryErrorNamesWhatIsWrong) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"jump", "unknown command 'jump' (man lamina lists them under LIVE COMMANDS)"},
        {"  jump 3 ", "unknown command 'jump' (man lamina lists them under LIVE COMMANDS)"},
        {"Pause", "unknown command 'Pause' (commands are lower case: 'pause')"},
        {"SEEK 3", "unknown command 'SEEK' (commands are lower case: 'seek 3')"},
        {"Shot Out.png", "unknown command 'Shot' (commands are lower case: 'shot Out.png')"},  // the path as it was
        {"Jump", "unknown command 'Jump' (man lamina lists them under LIVE COMMANDS)"},
        {"seek3", "unknown command 'seek3' (man lamina lists them under LIVE COMMANDS)"},
        {"loopoff", "unknown command 'loopoff' (man lamina lists them under LIVE COMMANDS)"},
        {"pause now", "pause: unexpected argument 'now'"},
        {"play 1", "play: unexpected argument '1'"},
        {"step 2", "step: unexpected argument '2'"},
        {"reload x", "reload: unexpected argument 'x'"},
        {"quit please now", "quit: unexpected argument 'please'"},
        {"status -v", "status: unexpected argument '-v'"},
        {"seek", "seek: missing time"},
        {"seek   \t", "seek: missing time"},
        {"seek abc", "seek: 'abc' is not a number"},
        {"seek 3s", "seek: '3s' is not a number"},
        {"seek .", "seek: '.' is not a number"},
        {"seek 1e", "seek: '1e' is not a number"},
        {"seek --1", "seek: '--1' is not a number"},
        {"seek 0x10", "seek: '0x10' is not a number"},
        {"seek inf", "seek: 'inf' is not a number"},
        {"seek nan", "seek: 'nan' is not a number"},
        {"seek 1,5", "seek: '1,5' is not a number"},
        {"seek 1e999", "seek: '1e999' is not a finite number"},
        {"seek -1", "seek: -1 is negative"},
        {"seek -0.001", "seek: -0.001 is negative"},
        {"seek 1 2", "seek: unexpected argument '2'"},
        {"speed", "speed: missing factor"},
        {"speed fast", "speed: 'fast' is not a number"},
        {"speed 9", "speed: 9 is outside 0.25 to 4"},
        {"speed 0.2", "speed: 0.2 is outside 0.25 to 4"},
        {"speed 4.01", "speed: 4.01 is outside 0.25 to 4"},
        {"speed -1", "speed: -1 is outside 0.25 to 4"},
        {"speed 0", "speed: 0 is outside 0.25 to 4"},
        {"speed 1 2", "speed: unexpected argument '2'"},
        {"loop", "loop: missing start and end (or 'off')"},
        {"loop 2", "loop: missing end"},
        {"loop a 2", "loop: 'a' is not a number"},
        {"loop 1 b", "loop: 'b' is not a number"},
        {"loop 5 2", "loop: start 5 is not before end 2"},
        {"loop 3 3", "loop: start 3 is not before end 3"},
        {"loop 3 3.0", "loop: start 3 is not before end 3.0"},
        {"loop -1 2", "loop: start -1 is negative"},
        {"loop 1 -2", "loop: end -2 is negative"},
        {"loop 1 2 3", "loop: unexpected argument '3'"},
        {"loop off now", "loop off: unexpected argument 'now'"},
        // Numbers the session could not use: a loop shorter than a frame of the 60 fps grid
        // rounds to none, a wait past a day overflows the clock's deadline.
        {"loop 0 0.001", "loop: 0 to 0.001 is shorter than a frame (1/60 s)"},
        {"loop 10 10.016", "loop: 10 to 10.016 is shorter than a frame (1/60 s)"},
        {"wait-reload 1e10", "wait-reload: 1e10 is longer than a day (86400 s)"},
        {"wait-reload 86401", "wait-reload: 86401 is longer than a day (86400 s)"},
        {"shot", "shot: missing path"},
        {"shot  \t ", "shot: missing path"},
        {"wait-reload 0", "wait-reload: 0 is not positive"},
        {"wait-reload -3", "wait-reload: -3 is not positive"},
        {"wait-reload x", "wait-reload: 'x' is not a number"},
        {"wait-reload 1 2", "wait-reload: unexpected argument '2'"},
        {"beats", "beats: missing count"},
        {"beats 1.5", "beats: 1.5 is not a whole number from -10000 to 10000"},
        {"beats 20000", "beats: 20000 is not a whole number from -10000 to 10000"},
        {"event 0", "event: 0 is not -1 or 1"},
        {"event", "event: missing direction"},
        {"marker 2", "marker: 2 is not -1 or 1"},
        {"marker", "marker: missing direction"},
        {"marker 1 1", "marker: unexpected argument '1'"},
        {"home now", "home: unexpected argument 'now'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        lamina::LiveCommandLine parsed = parseLiveCommand(c.line);
        EXPECT_FALSE(parsed.command.has_value());
        EXPECT_FALSE(parsed.blank());
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(LiveCommandParsing, ABlankLineIsNeitherACommandNorAnError) {
    for (const char* line : {"", " ", "\t", "\r", " \t \r "}) {
        lamina::LiveCommandLine parsed = parseLiveCommand(line);
        EXPECT_TRUE(parsed.blank()) << '"' << line << '"';
        EXPECT_FALSE(parsed.command.has_value());
        EXPECT_TRUE(parsed.error.empty());
    }
}

TEST(LiveCommandParsing, AnErrorReplyIsOneLine) {
    const struct {
        std::string text;
        const char* reply;
    } cases[] = {
        {parseLiveCommand("jump").error, "error unknown command 'jump' (man lamina lists them under LIVE COMMANDS)"},
        {"show.toml:3: bad key", "error show.toml:3: bad key"},
        {"first\nsecond", "error first second"},
        {"first\r\nsecond\n", "error first  second "},
        {"", "error "},
    };
    for (const auto& c : cases) EXPECT_EQ(lamina::errorReply(c.text), c.reply);
}

// The studio's messages name the same commands with their arguments as fields, and are
// checked as the lines are; nothing from the network names a file, waits or ends the session.
TEST(LiveCommandParsing, StudioMessagesAreTheLinesAsJson) {
    const struct {
        const char* message;
        std::optional<LiveCommand> expected;
        const char* error;
    } cases[] = {
        {R"({"cmd":"pause"})", make(LiveCommandKind::Pause), ""},
        {R"({"id":7,"cmd":"seek","time":95.5})", seek(95.5), ""},
        {R"({"cmd":"seek","time":0.1})", seek(0.1), ""},
        {R"({"cmd":"seek","time":1e300})", seek(1e300), ""},
        {R"({"cmd":"speed","speed":2})", speed(2), ""},
        {R"({"cmd":"loop","start":2,"end":4.5})", loop(2, 4.5), ""},
        {R"({"cmd":"loop-off"})", make(LiveCommandKind::LoopOff), ""},
        {R"({"cmd":"beats","count":-16})", beats(-16), ""},
        {R"({"cmd":"event","direction":1})", event(1), ""},
        {R"({"cmd":"marker","direction":-1})", marker(-1), ""},
        {R"({"cmd":"marker"})", std::nullopt, "marker: missing \"direction\""},
        {R"({"cmd":"marker","direction":0})", std::nullopt, "marker: 0 is not -1 or 1"},
        {R"({"cmd":"toggle-play","extra":"ignored"})", make(LiveCommandKind::TogglePlay), ""},
        {R"({"cmd":"seek","time":-1})", std::nullopt, "seek: -1 is negative"},
        {R"({"cmd":"seek"})", std::nullopt, "seek: missing \"time\""},
        {R"({"cmd":"seek","time":"95"})", std::nullopt, "seek: \"time\" must be a number"},
        {R"({"cmd":"speed","speed":9})", std::nullopt, "speed: 9 is outside 0.25 to 4"},
        {R"({"cmd":"loop","start":5,"end":2})", std::nullopt, "loop: start 5 is not before end 2"},
        {R"({"cmd":"beats","count":0.5})", std::nullopt, "beats: 0.5 is not a whole number from -10000 to 10000"},
        {R"({"cmd":"shot","path":"/etc/passwd"})", std::nullopt, "shot: not available from the studio"},
        {R"({"cmd":"screenshot"})", std::nullopt, "screenshot: not available from the studio"},
        {R"({"cmd":"quit"})", std::nullopt, "quit: not available from the studio"},
        {R"({"cmd":"wait-reload"})", std::nullopt, "wait-reload: not available from the studio"},
        {R"({"cmd":"seek 3"})", std::nullopt, "unknown command 'seek 3'"},
        {R"({"cmd":"shot /tmp/x.png"})", std::nullopt, "unknown command 'shot /tmp/x.png'"},
        {R"({"cmd":"jump"})", std::nullopt, "unknown command 'jump' (man lamina lists them under LIVE COMMANDS)"},
        {R"({"cmd":""})", std::nullopt, "unknown command ''"},
        {R"({"cmd":3})", std::nullopt, "a command needs \"cmd\", a string"},
        {R"({"time":3})", std::nullopt, "a command needs \"cmd\", a string"},
        {R"([1,2])", std::nullopt, "a command is a JSON object"},
        {R"("pause")", std::nullopt, "a command is a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        lamina::LiveCommandLine parsed = lamina::parseStudioCommand(nlohmann::json::parse(c.message));
        EXPECT_EQ(parsed.error, c.error);
        ASSERT_EQ(parsed.command.has_value(), c.expected.has_value());
        if (!c.expected) continue;
        EXPECT_EQ(parsed.command->kind, c.expected->kind);
        EXPECT_EQ(parsed.command->time, c.expected->time);
        EXPECT_EQ(parsed.command->speed, c.expected->speed);
        EXPECT_EQ(parsed.command->loopStart, c.expected->loopStart);
        EXPECT_EQ(parsed.command->loopEnd, c.expected->loopEnd);
        EXPECT_EQ(parsed.command->count, c.expected->count);
        EXPECT_EQ(parsed.command->direction, c.expected->direction);
    }
}

TEST(LiveCommandParsing, TheWindowsKeysAreCommands) {
    namespace keys = platform::keys;
    const struct {
        int key;
        bool shift;
        std::optional<LiveCommand> expected;
    } cases[] = {
        {' ', false, make(LiveCommandKind::TogglePlay)},
        {keys::left, false, beats(-1)},
        {keys::right, false, beats(1)},
        {keys::left, true, beats(-16)},
        {keys::right, true, beats(16)},
        {keys::pageUp, false, event(-1)},
        {keys::pageDown, false, event(1)},
        {keys::pageUp, true, marker(-1)},
        {keys::pageDown, true, marker(1)},
        {keys::home, false, make(LiveCommandKind::Home)},
        {'[', false, make(LiveCommandKind::LoopIn)},
        {']', false, make(LiveCommandKind::LoopOut)},
        {'l', false, make(LiveCommandKind::LoopToggle)},
        {'-', false, make(LiveCommandKind::Slower)},
        {'=', true, make(LiveCommandKind::Faster)},
        {'.', false, make(LiveCommandKind::Step)},
        {'h', false, make(LiveCommandKind::Hud)},
        {keys::f5, false, make(LiveCommandKind::Reload)},
        {'s', false, make(LiveCommandKind::Screenshot)},
        {keys::escape, false, make(LiveCommandKind::Escape)},
        {'q', false, std::nullopt},
        {keys::up, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        std::optional<LiveCommand> got = lamina::commandForKey(c.key, c.shift);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got) continue;
        EXPECT_EQ(got->kind, c.expected->kind);
        EXPECT_EQ(got->count, c.expected->count);
        EXPECT_EQ(got->direction, c.expected->direction);
    }
}
