#include "shaders/fft_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// Levels are clamped to 0..1 with NaN as silence.
TEST(FftHistory, LevelsAreClampedAndNanIsSilence) {
    const struct {
        float in, out;
    } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {7.0f, 1.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : cases) EXPECT_EQ(Demo::spectrumLevel(c.in), c.out) << c.in;
}

// The smoothed spectrum follows a step with the time constant whatever the frame rate; the
// integrated one sums level times frame time; a reset starts both again.
TEST(FftHistory, SmoothingDependsOnTimeNotFrames) {
    std::vector<float> spectrum(Demo::fftBinCount, 0.8f);
    spectrum[7] = 2.0f;
    const struct {
        int frames;
        float frameTime;
    } rates[] = {{6, 0.05f}, {30, 0.01f}, {1, 0.3f}};
    for (const auto& r : rates) {
        Demo::FftHistory history;
        for (int i = 0; i < r.frames; ++i) history.step(spectrum.data(), r.frameTime);
        const float seconds = float(r.frames) * r.frameTime;
        SCOPED_TRACE(r.frames);
        EXPECT_EQ(history.current[3], 0.8f);
        EXPECT_NEAR(history.smoothed[3], 0.8f * (1.0f - std::exp(-seconds / Demo::fftSmoothingSeconds)), 1e-5f);
        EXPECT_NEAR(history.integrated[3], 0.8f * seconds, 1e-5f);
        EXPECT_NEAR(history.integrated[7], 1.0f * seconds, 1e-5f);
        history.reset();
        EXPECT_EQ(history.smoothed[3], 0.0f);
        EXPECT_EQ(history.integrated[7], 0.0f);
    }
}

// A frame time outside 0..1 s counts as its nearest bound; no spectrum is silence.
TEST(FftHistory, FrameTimesAreBounded) {
    std::vector<float> spectrum(Demo::fftBinCount, 1.0f);
    Demo::FftHistory history;
    history.step(spectrum.data(), -2.0f);
    EXPECT_EQ(history.integrated[0], 0.0f);
    EXPECT_EQ(history.smoothed[0], 0.0f);
    history.step(spectrum.data(), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(history.integrated[0], 0.0f);
    history.step(spectrum.data(), 50.0f);
    EXPECT_EQ(history.integrated[0], 1.0f);
    history.step(nullptr, 0.5f);
    EXPECT_EQ(history.current[0], 0.0f);
    EXPECT_EQ(history.integrated[0], 1.0f);
}
