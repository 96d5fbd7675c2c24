#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int ticksPerSecond = 60;  // the live loop's stepping clock
constexpr int64_t framesPerTick = platform::audioSampleRate / ticksPerSecond;

// A 16-bit stereo WAV at 44100 Hz of a rising sweep (so every position has its own spectrum),
// quieter on the right.
std::string writeSweep(double seconds) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = ::testing::TempDir() + "clocked_audio_" + info->name() + ".wav";
    const uint32_t frames = static_cast<uint32_t>(seconds * platform::audioSampleRate);
    std::ofstream out(path, std::ios::binary);
    auto put = [&](uint32_t value, int bytes) {
        for (int b = 0; b < bytes; ++b) out.put(static_cast<char>((value >> (8 * b)) & 0xff));
    };
    out << "RIFF";
    put(36 + frames * 4, 4);
    out << "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(2, 2);
    put(platform::audioSampleRate, 4);
    put(platform::audioBytesPerSecond, 4);
    put(4, 2);
    put(16, 2);
    out << "data";
    put(frames * 4, 4);
    const double pi = 3.14159265358979323846;
    double phase = 0.0;
    for (uint32_t n = 0; n < frames; ++n) {
        const double hertz = 100.0 + 4000.0 * n / frames;
        phase += 2.0 * pi * hertz / platform::audioSampleRate;
        const double s = std::sin(phase);
        put(static_cast<uint16_t>(static_cast<int16_t>(std::lrint(16000.0 * s))), 2);
        put(static_cast<uint16_t>(static_cast<int16_t>(std::lrint(8000.0 * s))), 2);
    }
    return path;
}

struct Heard {
    int64_t position;
    bool playing;
    std::vector<float> bands;
    bool operator==(const Heard& o) const {
        return position == o.position && playing == o.playing && bands == o.bands;
    }
};

// Plays a sweep on the stepping clock the way the live loop drives it, with a backwards step
// and a seek, and keeps what was heard at every step. withDevice also syncs the device and
// mutes it now and then, which must change nothing of what is heard.
std::vector<Heard> playScript(bool withDevice) {
    std::vector<Heard> heard;
    platform::useSteppingClock(ticksPerSecond);
    const platform::AudioStream stream = platform::openAudioStream(writeSweep(6.0).c_str());
    EXPECT_NE(stream, 0u);
    auto step = [&](int64_t ticks) {
        platform::stepClock(ticks);
        if (withDevice) {
            platform::setAudioMuted(platform::clockCounter() % 3 == 0);
            platform::syncAudioDevice();
        }
        Heard h{platform::audioStreamPosition(stream), platform::isAudioStreamPlaying(stream),
                std::vector<float>(platform::spectrumBandCount)};
        EXPECT_TRUE(platform::readAudioSpectrum(stream, h.bands.data()));
        heard.push_back(h);
    };
    step(10);
    platform::setAudioStreamPosition(stream, 4 * 1000);
    platform::playAudioStream(stream);
    for (int i = 0; i < 30; ++i) step(1);
    step(-20);  // a seek backwards on the clock
    step(7);
    platform::setAudioStreamPosition(stream, platform::audioBytesPerSecond * 4);
    for (int i = 0; i < 5; ++i) step(2);
    platform::stopAudioStream(stream);
    step(4);
    platform::playAudioStream(stream);
    step(-3);
    step(200);  // past the end
    std::vector<int16_t> mix(static_cast<size_t>(platform::clockAudioFrame()) * 2);
    platform::renderAudio(0, platform::clockAudioFrame(), mix.data());
    heard.push_back(Heard{0, false, std::vector<float>(mix.begin(), mix.end())});
    return heard;
}

// SDL's dummy driver: a real callback thread, no sound card.
class ClockedDeviceAudio : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::selectAudioMode(platform::AudioMode::ClockedDevice);
        ASSERT_TRUE(platform::startAudio());
    }
    void TearDown() override {
        platform::closeAudio();
        platform::useRealClock();
        unsetenv("SDL_AUDIODRIVER");
    }
};

}  // namespace

// Positions, play states, spectra and the rendered mix are the offline ones, bit for bit,
// whatever the device does.
TEST_F(ClockedDeviceAudio, HearsExactlyWhatOfflineHears) {
    const std::vector<Heard> clocked = playScript(true);
    platform::closeAudio();
    platform::selectAudioMode(platform::AudioMode::Offline);
    ASSERT_TRUE(platform::startAudio());
    const std::vector<Heard> offline = playScript(false);
    ASSERT_EQ(clocked.size(), offline.size());
    for (size_t i = 0; i < clocked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clocked[i].position, offline[i].position);
        EXPECT_EQ(clocked[i].playing, offline[i].playing);
        EXPECT_TRUE(clocked[i].bands == offline[i].bands);
    }
    EXPECT_TRUE(offline[10].playing);
    EXPECT_NE(offline[10].bands, offline[20].bands) << "the sweep sounds different as it plays";
}

// A muted device holds still, so where syncAudioDevice puts it is exact: it follows the clock
// when they are more than the tolerance apart (a seek either way), and is left alone within.
TEST_F(ClockedDeviceAudio, SyncMovesTheDeviceToTheClock) {
    platform::useSteppingClock(ticksPerSecond);
    platform::setAudioMuted(true);
    const platform::AudioStream stream = platform::openAudioStream(writeSweep(20.0).c_str());
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(platform::playAudioStream(stream));
    EXPECT_EQ(platform::audioDeviceCursor(stream), 0);
    const struct {
        const char* name;
        int64_t ticks;
        int64_t cursor;
    } steps[] = {
        {"one second on", 60, 60 * framesPerTick},
        {"within the tolerance", 2, 60 * framesPerTick},
        {"past the tolerance", 1, 63 * framesPerTick},
        {"back one second", -60, 3 * framesPerTick},
        {"forwards again", 300, 303 * framesPerTick},
    };
    ASSERT_LT(2 * framesPerTick, platform::audioDeviceTolerance);
    ASSERT_GT(3 * framesPerTick, platform::audioDeviceTolerance);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        const int64_t before = platform::audioDeviceCursor(stream);
        platform::stepClock(s.ticks);
        EXPECT_EQ(platform::audioDeviceCursor(stream), before) << "only sync moves it";
        platform::syncAudioDevice();
        EXPECT_EQ(platform::audioDeviceCursor(stream), s.cursor);
    }
    // A seek of the stream reaches the device at once.
    ASSERT_TRUE(platform::setAudioStreamPosition(stream, platform::audioBytesPerSecond * 10));
    EXPECT_EQ(platform::audioDeviceCursor(stream), 10 * platform::audioSampleRate);
    platform::syncAudioDevice();
    EXPECT_EQ(platform::audioDeviceCursor(stream), 10 * platform::audioSampleRate);
    // A stopped stream is left where it stopped.
    platform::stopAudioStream(stream);
    platform::stepClock(600);
    platform::syncAudioDevice();
    EXPECT_EQ(platform::audioDeviceCursor(stream), 10 * platform::audioSampleRate);
}

// Unmuted, the device plays on from where sync put it, while the position stays the clock's.
TEST_F(ClockedDeviceAudio, DevicePlaysOnWhileThePositionStaysTheClocks) {
    platform::useSteppingClock(ticksPerSecond);
    const platform::AudioStream stream = platform::openAudioStream(writeSweep(20.0).c_str());
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(platform::playAudioStream(stream));
    platform::stepClock(5 * ticksPerSecond);
    platform::syncAudioDevice();
    const int64_t synced = 5 * platform::audioSampleRate;
    EXPECT_GE(platform::audioDeviceCursor(stream), synced);
    // Wait (with a generous bound, not a timing check) until the device has consumed audio.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (platform::audioDeviceCursor(stream) <= synced + 4096 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(platform::audioDeviceCursor(stream), synced + 4096);
    EXPECT_EQ(platform::audioStreamPosition(stream), synced);
    EXPECT_TRUE(platform::isAudioStreamPlaying(stream));
}

// Without a device the mode is offline: audio starts, and the clock moves the position.
TEST(ClockedDeviceWithoutDevice, RunsOffline) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    platform::useSteppingClock(ticksPerSecond);
    platform::selectAudioMode(platform::AudioMode::ClockedDevice);
    ASSERT_TRUE(platform::startAudio());
    const platform::AudioStream stream = platform::openAudioStream(writeSweep(2.0).c_str());
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(platform::playAudioStream(stream));
    platform::stepClock(30);
    platform::syncAudioDevice();
    EXPECT_EQ(platform::audioStreamPosition(stream), 30 * framesPerTick);
    EXPECT_TRUE(platform::isAudioStreamPlaying(stream));
    platform::closeAudio();
    platform::useRealClock();
    unsetenv("SDL_AUDIODRIVER");
}
