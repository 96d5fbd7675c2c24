#include "shaders/fft_history.h"
#include "shaders/music_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A sine of amplitude a centred on bin `bin` of the analysis window.
std::vector<float> binTone(int bin, double a) {
    std::vector<float> w(Demo::analysisFrames);
    for (int n = 0; n < Demo::analysisFrames; ++n)
        w[size_t(n)] = float(a * std::sin(2.0 * 3.14159265358979323846 * bin * n / Demo::analysisFrames));
    return w;
}

}  // namespace

// Levels are clamped to 0..1 with NaN as silence.
TEST(FftHistory, LevelsAreClampedAndNanIsSilence) {
    const struct {
        float in, out;
    } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {7.0f, 1.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {std::numeric_limits<float>::infinity(), 1.0f}};
    for (const auto& c : cases) EXPECT_EQ(Demo::spectrumLevel(c.in), c.out) << c.in;
}

// texFFT is 2 |X| over the loudest bin: a tone reads 1 in its bin whatever its amplitude and
// nothing elsewhere; when it drops, the peak falls back by 0.995 a 60th of a second, so the
// level drops less than the tone; silence reads 0, not NaN.
TEST(FftHistory, LevelsAreOverTheFallingPeak) {
    for (double amplitude : {0.9, 0.01}) {
        Demo::FftHistory history;
        const std::vector<float> tone = binTone(40, amplitude);
        history.step(tone.data(), 1.0f / 60.0f);
        EXPECT_NEAR(history.current[40], 1.0f, 1e-5f) << amplitude;
        EXPECT_NEAR(history.peak, amplitude * Demo::analysisFrames, amplitude * 2.0);
        EXPECT_LT(history.current[45], 1e-4f) << amplitude;

        const std::vector<float> quieter = binTone(40, amplitude / 2.0);
        history.step(quieter.data(), 2.0f / 60.0f);  // two frames' fall
        const float fall = Demo::fftPeakFall * Demo::fftPeakFall;
        EXPECT_NEAR(history.current[40], 0.5f / (fall + 0.5f * (1.0f - fall)), 1e-4f) << amplitude;
    }
    Demo::FftHistory silent;
    silent.step(nullptr, 1.0f / 60.0f);
    EXPECT_EQ(silent.current[0], 0.0f);
    EXPECT_EQ(silent.peak, Demo::fftPeakFloor);
}

// The smoothed level follows a step as Bonzomatic's does frame by frame at 60 a second,
// whatever the frame rate; the integrated one sums the slightly smoothed level a 60th of a
// second at a time; a reset starts them all again.
TEST(FftHistory, SmoothingDependsOnTimeNotFrames) {
    const std::vector<float> tone = binTone(7, 0.5);
    const struct {
        int frames;
        float frameTime;
    } rates[] = {{6, 0.05f}, {30, 0.01f}, {1, 0.3f}};
    for (const auto& r : rates) {
        Demo::FftHistory history;
        for (int i = 0; i < r.frames; ++i) history.step(tone.data(), r.frameTime);
        const double seconds = r.frames * double(r.frameTime);
        SCOPED_TRACE(r.frames);
        EXPECT_NEAR(history.current[7], 1.0f, 1e-5f);
        EXPECT_NEAR(history.smoothed[7], 1.0 - std::pow(0.9, 60.0 * seconds), 1e-4);
        const double q = std::pow(0.6, 60.0 * r.frameTime);
        double integrated = 0.0;
        for (int i = 1; i <= r.frames; ++i) integrated += 60.0 * r.frameTime * (1.0 - std::pow(q, i));
        EXPECT_NEAR(history.integrated[7], integrated, 1e-3);
        EXPECT_LT(history.integrated[60], 1e-3f);
        history.reset();
        EXPECT_EQ(history.smoothed[7], 0.0f);
        EXPECT_EQ(history.integrated[7], 0.0f);
        EXPECT_EQ(history.peak, 0.0f);
    }
}

// A frame time outside 0..1 s counts as its nearest bound; no window is silence; the
// integrated level goes back by 1024 when it passes 1024.
TEST(FftHistory, FrameTimesAreBoundedAndTheIntegralWraps) {
    const std::vector<float> tone = binTone(3, 0.5);
    Demo::FftHistory history;
    history.step(tone.data(), -2.0f);
    EXPECT_EQ(history.integrated[3], 0.0f);
    EXPECT_EQ(history.smoothed[3], 0.0f);
    history.step(tone.data(), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(history.integrated[3], 0.0f);
    history.step(tone.data(), 50.0f);
    EXPECT_NEAR(history.smoothed[3], 1.0 - std::pow(0.9, 60.0), 1e-5);
    EXPECT_NEAR(history.integrated[3], 60.0 * (1.0 - std::pow(0.6, 60.0)), 1e-3);
    history.step(nullptr, 0.5f);
    EXPECT_EQ(history.current[3], 0.0f);

    history.integrated[3] = 1023.5f;
    history.slight[3] = 1.0f;
    history.step(tone.data(), 1.0f / 60.0f);
    EXPECT_NEAR(history.integrated[3], 1023.5f + history.slight[3] - 1024.0f, 1e-3f);
}
