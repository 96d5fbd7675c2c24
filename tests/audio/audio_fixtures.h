// Small sound files written by the tests themselves, and the offline audio set-up.
#pragma once

#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

// A path in the test's temporary folder, unique per test.
inline std::string tempPath(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : test)
        if (c == '/') c = '_';
    return ::testing::TempDir() + test + "_" + name;
}

// A sound file of sines, written with libsndfile in the given format (SF_FORMAT_* major and
// subtype): channel c is amplitude[c] * sin(2 pi hertz t).
inline void writeSine(const std::string& path, int format, int rate, int channels, double seconds,
                      double hertz, const double* amplitude) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    const sf_count_t frames = static_cast<sf_count_t>(seconds * rate);
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    const double pi = 3.14159265358979323846;
    for (sf_count_t n = 0; n < frames; ++n) {
        double s = std::sin(2.0 * pi * hertz * static_cast<double>(n) / rate);
        for (int c = 0; c < channels; ++c)
            samples[n * channels + c] = static_cast<float>(amplitude[c] * s);
    }
    EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
    sf_close(file);
}

inline void writeSineWav(const std::string& path, int rate, int channels, double seconds,
                         double hertz, const double* amplitude) {
    writeSine(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, channels, seconds, hertz, amplitude);
}

// The frequency at the centre of spectrum band k.
inline double bandHertz(int band) { return band * 44100.0 / 1024.0; }

// Offline audio on a stepping clock of one tick per output frame, messages recorded.
class OfflineAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setMessageSink(platform::MessageSink::Recording, true);
        platform::clearRecordedMessages();
        platform::useSteppingClock(platform::audioSampleRate);
        platform::selectAudioMode(platform::AudioMode::Offline);
        ASSERT_TRUE(platform::startAudio());
    }
    void TearDown() override {
        platform::closeAudio();
        platform::useRealClock();
        platform::clearRecordedMessages();
    }
    static void stepSeconds(double seconds) {
        platform::stepClock(static_cast<int64_t>(std::lrint(seconds * platform::audioSampleRate)));
    }
};

}  // namespace audiotest
