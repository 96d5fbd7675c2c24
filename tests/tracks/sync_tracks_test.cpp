#include "script/effect_factory.h"
#include "script/timeline.h"
#include "support/headless_gl.h"
#include "tracks/sync_track.h"
#include "tracks/sync_tracks_effect.h"
#include "tracks/sync_tracks_text.h"
#include "tracks/track_effect_types.h"
#include "tracks/track_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Demo::KeyInterpolation;

// The keys of a track with every interpolation: 1 at row 4 (linear), 5 at row 8 (smooth),
// 2 at row 16 (ramp), 3 at row 24 (step), 7 at row 32.
Demo::SyncTrack everyInterpolation() {
    Demo::SyncTrack track;
    track.setKey({16, 2.0f, KeyInterpolation::Ramp});
    track.setKey({4, 1.0f, KeyInterpolation::Linear});
    track.setKey({32, 7.0f, KeyInterpolation::Step});
    track.setKey({8, 5.0f, KeyInterpolation::Smooth});
    track.setKey({24, 3.0f, KeyInterpolation::Step});
    return track;
}

// 32-bit words in the host's byte order.
std::vector<uint8_t> bytesOf(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> out(words.size() * 4);
    size_t at = 0;
    for (int32_t w : words) {
        std::memcpy(out.data() + at, &w, 4);
        at += 4;
    }
    return out;
}

// One key's bytes: row, value, type.
std::vector<uint8_t> keyBytes(int32_t row, float value, uint8_t type) {
    std::vector<uint8_t> out(9);
    std::memcpy(out.data(), &row, 4);
    std::memcpy(out.data() + 4, &value, 4);
    out[8] = type;
    return out;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SyncTrack, ValuesFollowEachKeysInterpolation) {
    const Demo::SyncTrack track = everyInterpolation();
    const struct {
        double row;
        double expected;
    } cases[] = {
        {-5.0, 1.0},                                     // before the first key: its value
        {4.0, 1.0},
        {6.0, 1.0 + 4.0 * 0.5},                          // linear, halfway
        {7.0, 1.0 + 4.0 * 0.75},
        {12.0, 5.0 + (2.0 - 5.0) * 0.5},                 // smooth: 3t² − 2t³ at 0.5
        {10.0, 5.0 + (2.0 - 5.0) * (3 * 0.0625 - 2 * 0.015625)},  // at 0.25
        {20.0, 2.0 + 1.0 * 0.25},                        // ramp: t² at 0.5
        {18.5, 2.0 + 1.0 * (0.3125 * 0.3125)},           // fractional rows count
        {28.0, 3.0},                                     // step holds
        {31.99, 3.0},
        {32.0, 7.0},                                     // from the last key on: its value
        {1e9, 7.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(track.valueAt(c.row), c.expected) << "row " << c.row;
    EXPECT_EQ(Demo::SyncTrack().valueAt(3.0), 0.0);
}

TEST(SyncTrack, KeysStaySortedOnePerRow) {
    Demo::SyncTrack track = everyInterpolation();
    track.setKey({8, -1.0f, KeyInterpolation::Step});  // replaces the smooth key
    ASSERT_EQ(track.keys().size(), 5u);
    EXPECT_EQ(track.keys()[1], (Demo::TrackKey{8, -1.0f, KeyInterpolation::Step}));
    EXPECT_TRUE(track.deleteKey(24));
    EXPECT_FALSE(track.deleteKey(25));
    std::vector<int32_t> rows;
    for (const Demo::TrackKey& key : track.keys()) rows.push_back(key.row);
    EXPECT_EQ(rows, (std::vector<int32_t>{4, 8, 16, 32}));
    // Where a change on a row starts to show: the key before it, or the start.
    EXPECT_EQ(track.keyRowBefore(16), 8);
    EXPECT_EQ(track.keyRowBefore(20), 16);
    EXPECT_EQ(track.keyRowBefore(4), -1);
}

TEST(TrackFile, NamesNeverLeaveTheFolder) {
    const struct {
        const char* track;
        const char* file;
    } cases[] = {
        {"camera:zoom", "camera-3Azoom.track"},
        {"fade_1.x", "fade_1.x.track"},
        {"../../etc/passwd", "..-2F..-2Fetc-2Fpasswd.track"},
        {"a b\\c", "a-20b-5Cc.track"},
        {"\xc3\xa9t\xc3\xa9", "-C3-A9t-C3-A9.track"},
    };
    for (const auto& c : cases) EXPECT_EQ(Demo::trackFileName(c.track), c.file);
}

TEST(TrackFile, WritesAndReadsTheTrackersLayout) {
    const Demo::SyncTrack track = everyInterpolation();
    const std::vector<uint8_t> bytes = Demo::trackFileBytes(track.keys());
    EXPECT_EQ(bytes, bytesOf({5}) + keyBytes(4, 1.0f, 1) + keyBytes(8, 5.0f, 2) + keyBytes(16, 2.0f, 3) +
                         keyBytes(24, 3.0f, 0) + keyBytes(32, 7.0f, 0));
    const fs::path path = fs::temp_directory_path() / "lamina-track-test.track";
    std::string problem;
    ASSERT_TRUE(Demo::writeTrackFile(path.string(), track.keys(), problem)) << problem;
    std::vector<Demo::TrackKey> read;
    ASSERT_TRUE(Demo::readTrackFile(path.string(), read, problem)) << problem;
    EXPECT_EQ(read, track.keys());
    EXPECT_FALSE(fs::exists(path.string() + ".partial"));
    fs::remove(path);
    EXPECT_FALSE(Demo::readTrackFile(path.string(), read, problem));
    EXPECT_EQ(problem, "cannot open (No such file or directory)");
}

TEST(TrackFile, DamageIsNamedAndKeepsNoKeys) {
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        std::vector<uint8_t> bytes;
        const char* problem;
    } cases[] = {
        {{}, "empty"},
        {{1, 0}, "truncated (no key count)"},
        {bytesOf({2}) + keyBytes(0, 1.0f, 0), "truncated (1 of 2 keys)"},
        {bytesOf({-1}), "bad key count -1"},
        {bytesOf({0x7fffffff}), "bad key count 2147483647"},
        {bytesOf({1}), "truncated (0 of 1 key)"},
        {bytesOf({1}) + keyBytes(0, 1.0f, 0) + std::vector<uint8_t>{0}, "1 byte after the last key"},
        {bytesOf({1}) + keyBytes(0, 1.0f, 0) + std::vector<uint8_t>{0, 0}, "2 bytes after the last key"},
        {bytesOf({1}) + keyBytes(0, 1.0f, 4), "key 0: unknown interpolation 4"},
        {bytesOf({2}) + keyBytes(5, 1.0f, 0) + keyBytes(5, 2.0f, 0), "key 1: row 5 does not follow"},
        {bytesOf({1}) + keyBytes(-3, 1.0f, 0), "key 0: row -3 is negative"},
        {bytesOf({1}) + keyBytes(0, infinity, 0), "key 0: value is not a finite number"},
    };
    for (const auto& c : cases) {
        std::vector<Demo::TrackKey> keys{{1, 1.0f, KeyInterpolation::Step}};
        std::string problem;
        EXPECT_FALSE(Demo::parseTrackBytes(c.bytes.data(), c.bytes.size(), keys, problem)) << c.problem;
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
        EXPECT_TRUE(keys.empty());
    }
}

TEST(SyncTracksText, ReadsSettingsAndNamesBadLines) {
    Demo::SyncTracksText text =
        Demo::parseSyncTracksText("Track=camera:zoom\r\nTrack=a=b\r\nRows Per Beat=4\r\nTempo=132\r\nChannel=1100\r\n");
    EXPECT_EQ(text.tracks, (std::vector<std::string>{"camera:zoom", "a=b"}));
    EXPECT_EQ(text.rowsPerBeat, 4.0);
    EXPECT_EQ(text.tempo, 132.0);
    EXPECT_EQ(text.firstChannel, 1100);
    EXPECT_DOUBLE_EQ(text.rowsPerSecond(), 132.0 / 60.0 * 4.0);
    EXPECT_TRUE(text.problems.empty());

    text = Demo::parseSyncTracksText("Track=a\r\n");
    EXPECT_EQ(text.rowsPerBeat, Demo::defaultRowsPerBeat);
    EXPECT_EQ(text.firstChannel, Demo::firstTrackChannel);
    EXPECT_FALSE(text.tempo);

    const char* bad[] = {"Track=\r\n", "Tempo=fast\r\n", "Tempo=0\r\n", "Rows Per Beat=-1\r\n",
                         "Channel=1023\r\n", "Channel=1024.5\r\n", "Channel=2047\r\nTrack=a\r\nTrack=b\r\n",
                         "Speed=2\r\n", "no equals\r\n"};
    for (const char* text : bad) EXPECT_EQ(Demo::parseSyncTracksText(text).problems.size(), 1u) << text;
}

// The effect on a demo system: its tracks from data/sync/ in the working directory, one line
// for a file that is missing, values into channels from its first channel on.
class SyncTracksEffectTest : public testsupport::HeadlessGLTest {
protected:
    void SetUp() override {
        HeadlessGLTest::SetUp();
        Demo::registerTrackEffectTypes();
        folder = fs::temp_directory_path() / ("lamina-sync-tracks-" + std::to_string(::getpid()));
        fs::create_directories(folder / Demo::trackFolder);
        previous = fs::current_path();
        fs::current_path(folder);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(folder);
        HeadlessGLTest::TearDown();
    }
    fs::path folder, previous;
};

TEST_F(SyncTracksEffectTest, PlaysItsTrackFilesIntoItsChannels) {
    std::string problem;
    ASSERT_TRUE(Demo::writeTrackFile("data/sync/camera-3Azoom.track", everyInterpolation().keys(), problem));
    std::vector<uint8_t> damaged = bytesOf({3}) + keyBytes(0, 1.0f, 0);
    FILE* file = std::fopen("data/sync/cut.track", "wb");
    std::fwrite(damaged.data(), 1, damaged.size(), file);
    std::fclose(file);

    std::unique_ptr<Demo::Effect> effect(Demo::createEffect(68));
    ASSERT_NE(effect, nullptr);
    effect->system = system.get();
    testing::internal::CaptureStderr();
    effect->init("Track=camera:zoom\r\nTrack=missing\r\nTrack=cut\r\nTempo=120\r\nRows Per Beat=4\r\nChannel=1030\r\n");
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines, "data/sync/missing.track: cannot open (No such file or directory)\n"
                     "data/sync/cut.track: truncated (1 of 3 keys)\n");

    std::fill(system->syncChannels, system->syncChannels + Demo::syncChannelCount, 9.0f);
    float params[Demo::eventParamCount] = {};
    // 120 beats a minute at 4 rows a beat: 8 rows a second, so 1.5 s is row 12.
    effect->render(params, 1.5f, 0.016f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(system->syncChannels[1030], 3.5f);
    EXPECT_EQ(system->syncChannels[1031], 0.0f);
    EXPECT_EQ(system->syncChannels[1032], 0.0f);
    EXPECT_EQ(system->syncChannels[1029], 9.0f);
    EXPECT_EQ(system->syncChannels[1033], 9.0f);
    // Advancing without drawing writes the same.
    effect->advance(params, 2.5f, 0.016f, 0.0f, 10.0f);
    EXPECT_FLOAT_EQ(system->syncChannels[1030], 2.25f);
}

}  // namespace
