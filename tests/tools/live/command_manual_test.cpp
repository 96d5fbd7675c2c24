// The manual's tables of live's commands and keys against the parser and the key map: every
// example reads as its entry says, every command kind has its entry, and every key that does
// something is listed with the command it equals.
#include "live/command_manual.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using lamina::LiveCommand;
using lamina::LiveCommandKind;

namespace {

bool same(const LiveCommand& a, const LiveCommand& b) {
    return a.kind == b.kind && a.time == b.time && a.speed == b.speed && a.loopStart == b.loopStart &&
           a.loopEnd == b.loopEnd && a.count == b.count && a.direction == b.direction &&
           a.waitSeconds == b.waitSeconds && a.path == b.path;
}

std::string firstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

}  // namespace

TEST(LiveCommandManual, EveryExampleReadsAsItsEntrySays) {
    for (size_t i = 0; i < lamina::liveCommandManualCount; ++i) {
        const lamina::LiveCommandManual& entry = lamina::liveCommandManual[i];
        SCOPED_TRACE(entry.form);
        const lamina::LiveCommandLine line = lamina::parseLiveCommand(entry.example);
        ASSERT_TRUE(line.command) << line.error;
        EXPECT_EQ(line.command->kind, entry.kind);
        EXPECT_EQ(firstWord(entry.example), firstWord(entry.form));
        EXPECT_TRUE(entry.does && *entry.does);
    }
}

TEST(LiveCommandManual, EveryCommandKindHasOneEntry) {
    // The kinds run from Pause to WaitReload; Escape is the window's key alone.
    for (int k = int(LiveCommandKind::Pause); k <= int(LiveCommandKind::WaitReload); ++k) {
        const auto kind = LiveCommandKind(k);
        int entries = 0;
        for (size_t i = 0; i < lamina::liveCommandManualCount; ++i) entries += lamina::liveCommandManual[i].kind == kind;
        EXPECT_EQ(entries, kind == LiveCommandKind::Escape ? 0 : 1) << "kind " << k;
    }
    // A word the parser does not know is not in the manual either.
    EXPECT_FALSE(lamina::parseLiveCommand("rewind").command);
}

TEST(LiveCommandManual, EveryKeyIsTheCommandItsEntryNames) {
    std::set<std::pair<int, bool>> listed;
    for (size_t i = 0; i < lamina::liveKeyManualCount; ++i) {
        const lamina::LiveKeyManual& key = lamina::liveKeyManual[i];
        SCOPED_TRACE(key.key);
        for (const int code : {key.keyCode, key.alias}) {
            if (code == 0) continue;
            listed.insert({code, key.shift});
            const std::optional<LiveCommand> pressed = lamina::commandForKey(code, key.shift);
            ASSERT_TRUE(pressed);
            if (key.command) {
                const lamina::LiveCommandLine line = lamina::parseLiveCommand(key.command);
                ASSERT_TRUE(line.command) << line.error;
                EXPECT_TRUE(same(*pressed, *line.command)) << key.command;
                // A key that fixes its command's argument says what it does in its own words,
                // not the command's "N beats on".
                if (std::string(key.command).find(' ') != std::string::npos) {
                    EXPECT_TRUE(key.does && *key.does) << key.command;
                }
            } else {
                EXPECT_EQ(pressed->kind, LiveCommandKind::Escape);
                EXPECT_TRUE(key.does && *key.does);
            }
        }
    }
    // Every key that does something, unshifted, is in the table.
    std::vector<int> codes;
    for (int c = 1; c < 128; ++c) codes.push_back(c);
    for (int c : {platform::keys::right, platform::keys::left, platform::keys::down, platform::keys::up,
                  platform::keys::home, platform::keys::pageUp, platform::keys::end, platform::keys::pageDown,
                  platform::keys::f5})
        codes.push_back(c);
    for (int code : codes)
        if (lamina::commandForKey(code, false)) EXPECT_TRUE(listed.count({code, false})) << "key code " << code;
}
