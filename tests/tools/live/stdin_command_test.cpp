/*
 * Checks that parseLiveCommand turns one line of input into a command, an error message or a blank
 * result, and that errorReply fits an error text onto a single line. The tests are tables of input
 * lines beside the result each must give. Small builders make the expected commands by setting
 * just the kind and the arguments that belong to it. The first test then compares the other fields
 * too, so a parser that disturbs an unrelated field fails. Error messages are compared in full,
 * which makes their wording part of what is tested.
 */
#include "live/stdin_command.h"

#include <gtest/gtest.h>

#include <cmath>

using lamina::LiveCommand;
using lamina::LiveCommandKind;
using lamina::parseLiveCommand;

namespace {

// Sets the kind alone. The remaining fields keep what default construction gives them, and the
// parsed command must show the same values there.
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
// A bare "wait-reload" is expected to mean 10 seconds. The table passes that 10 in here
// explicitly, so a changed default in the parser shows up as a failure.
LiveCommand waitReload(double seconds) {
    LiveCommand c = make(LiveCommandKind::WaitReload);
    c.waitSeconds = seconds;
    return c;
}

}  // namespace

TEST(LiveCommandParsing, EveryCommandWithItsArguments) {
    const struct {
        const char* line;
        // Numbers may have a plus sign, a missing digit before or after the point, an exponent or
        // leading zeros: "seek 000219" is decimal 219. "loop off" gives a kind of its own,
        // LoopOff, but "shot off" is a picture named "off", since shot takes the rest of the line
        // as its path.
        LiveCommand expected;
    } cases[] = {
        {"pause", make(LiveCommandKind::Pause)},
        {"play", make(LiveCommandKind::Play)},
        {"step", make(LiveCommandKind::Step)},
        {"reload", make(LiveCommandKind::Reload)},
        {"quit", make(LiveCommandKind::Quit)},
        {"status", make(LiveCommandKind::Status)},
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
        {"loop 0 0.001", loop(0, 0.001)},
        {"loop off", make(LiveCommandKind::LoopOff)},
        {"shot out.png", shot("out.png")},
        {"shot my shots/frame 1.png", shot("my shots/frame 1.png")},
        {"shot\t/tmp/a\tb.png", shot("/tmp/a\tb.png")},
        {"shot off", shot("off")},
        {"wait-reload", waitReload(10)},
        {"wait-reload 2.5", waitReload(2.5)},
        {"wait-reload 600", waitReload(600)},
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
        // Adds the input line to each failure reported in this pass of the loop, since the checks
        // below are shared by the whole table.
        SCOPED_TRACE(c.line);
        lamina::LiveCommandLine parsed = parseLiveCommand(c.line);
        // Must stop the test here, because the command is dereferenced below and an empty optional
        // has no value to read.
        ASSERT_TRUE(parsed.command.has_value()) << parsed.error;
        EXPECT_TRUE(parsed.error.empty());
        EXPECT_FALSE(parsed.blank());
        const LiveCommand& got = *parsed.command;
        EXPECT_EQ(got.kind, c.expected.kind);
        EXPECT_EQ(got.time, c.expected.time);
        // "seek -0" has to give plus zero. The comparison above can't see the difference, because
        // -0.0 == 0.0 is true.
        EXPECT_FALSE(std::signbit(got.time));
        EXPECT_EQ(got.speed, c.expected.speed);
        EXPECT_EQ(got.loopStart, c.expected.loopStart);
        EXPECT_EQ(got.loopEnd, c.expected.loopEnd);
        EXPECT_EQ(got.waitSeconds, c.expected.waitSeconds);
        // Blanks around the path are dropped but those inside it stay: "   shot   spaced  name.png
        // \r" gives "spaced  name.png" with both inner spaces.
        EXPECT_EQ(got.path, c.expected.path);
    }
}

TEST(LiveCommandParsing, EveryErrorNamesWhatIsWrong) {
    const struct {
        const char* line;
        // Messages repeat the words as typed, not the parsed values: "loop 3 3.0" is refused with
        // "end 3.0". Only the first surplus word is named, so "quit please now" mentions just
        // "please". A number too large for a double, such as 1e999, gets a different message from
        // text that is no number.
        const char* error;
    } cases[] = {
        {"jump", "unknown command 'jump'"},
        {"  jump 3 ", "unknown command 'jump'"},
        {"Pause", "unknown command 'Pause'"},
        {"seek3", "unknown command 'seek3'"},
        {"loopoff", "unknown command 'loopoff'"},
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
        {"shot", "shot: missing path"},
        {"shot  \t ", "shot: missing path"},
        {"wait-reload 0", "wait-reload: 0 is not positive"},
        {"wait-reload -3", "wait-reload: -3 is not positive"},
        {"wait-reload x", "wait-reload: 'x' is not a number"},
        {"wait-reload 1 2", "wait-reload: unexpected argument '2'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        lamina::LiveCommandLine parsed = parseLiveCommand(c.line);
        EXPECT_FALSE(parsed.command.has_value());
        // An error isn't a blank line: a caller that skips blank lines would otherwise drop the
        // message.
        EXPECT_FALSE(parsed.blank());
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(LiveCommandParsing, ABlankLineIsNeitherACommandNorAnError) {
    for (const char* line : {"", " ", "\t", "\r", " \t \r "}) {
        lamina::LiveCommandLine parsed = parseLiveCommand(line);
        // The quotes in the message make an input of spaces or tabs visible when this fails.
        EXPECT_TRUE(parsed.blank()) << '"' << line << '"';
        EXPECT_FALSE(parsed.command.has_value());
        EXPECT_TRUE(parsed.error.empty());
    }
}

TEST(LiveCommandParsing, AnErrorReplyIsOneLine) {
    const struct {
        // Held as a std::string so that the row owns its text; the parse result that supplies the
        // first one is a temporary.
        std::string text;
        const char* reply;
    } cases[] = {
        {parseLiveCommand("jump").error, "error unknown command 'jump'"},
        {"show.toml:3: bad key", "error show.toml:3: bad key"},
        {"first\nsecond", "error first second"},
        {"first\r\nsecond\n", "error first  second "},
        {"", "error "},
    };
    // Each line break character becomes one space, so "\r\n" leaves two spaces and a final "\n"
    // leaves one at the end.
    for (const auto& c : cases) EXPECT_EQ(lamina::errorReply(c.text), c.reply);
}
