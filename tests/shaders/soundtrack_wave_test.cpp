#include "audio/audio_fixtures.h"
#include "audio/sound.h"
#include "shaders/soundtrack_wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

class SoundtrackWave : public audiotest::OfflineAudioTest {};

// The window is the frames that end at the heard one, mono, 0 for silence; with no stream
// playing it is flat.
TEST_F(SoundtrackWave, FollowsTheHeardFrames) {
    constexpr int samples = 512;
    float wave[samples];
    EXPECT_FALSE(Demo::readSoundtrackMono(wave, samples));
    for (float v : wave) ASSERT_EQ(v, 0.0f);

    const std::string path = audiotest::tempPath("tone.wav");
    const double amplitude[2] = {0.6, 0.2};  // mono mix 0.4
    const double hertz = 220.0;
    audiotest::writeSineWav(path, 44100, 2, 2.0, hertz, amplitude);
    Demo::initSound(nullptr);
    const Demo::StreamHandle stream = Demo::openStream(path.c_str());
    ASSERT_NE(stream, 0u);
    Demo::playStream(0.0);
    stepSeconds(0.5);
    const int64_t heard = platform::audioStreamPosition(stream);
    ASSERT_GT(heard, samples);
    EXPECT_TRUE(Demo::readSoundtrackMono(wave, samples));
    const double pi = 3.14159265358979323846;
    for (int n = 0; n < samples; n += 37) {
        const double t = double(heard - samples + n) / 44100.0;
        EXPECT_NEAR(wave[n], 0.4 * std::sin(2.0 * pi * hertz * t), 4e-4) << n;
    }

    Demo::stopStream(stream);
    EXPECT_FALSE(Demo::readSoundtrackMono(wave, samples));
    EXPECT_EQ(wave[100], 0.0f);
}
