#include "shaders/music_spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double musicPi = 3.14159265358979323846;

// A sine of amplitude a centred on analyser bin `bin` (bin * 44100 / 2048 Hz).
std::vector<float> analyserTone(int bin, double a) {
    std::vector<float> w(Demo::analysisFrames);
    for (int n = 0; n < Demo::analysisFrames; ++n)
        w[size_t(n)] = float(a * std::sin(2.0 * musicPi * bin * n / Demo::analysisFrames + 0.3));
    return w;
}

// getByteFrequencyData's byte for a magnitude, over 255.
double byteLevel(double magnitude) {
    const double db = 20.0 * std::log10(magnitude);
    return std::fmin(std::fmax(std::floor(255.0 * (db + 100.0) / 70.0), 0.0), 255.0) / 255.0;
}

}  // namespace

// The transform: a sine of amplitude A on bin k gives A n / 2 there and nothing elsewhere.
TEST(MusicSpectrum, FourierMagnitudesOfABinTone) {
    for (int n : {16, 256, Demo::analysisFrames}) {
        std::vector<float> x(static_cast<size_t>(n)), m(static_cast<size_t>(n / 2));
        for (int i = 0; i < n; ++i) x[size_t(i)] = float(0.5 * std::cos(2.0 * musicPi * 3 * i / n) + 0.25);
        Demo::fourierMagnitudes(x.data(), n, m.data());
        SCOPED_TRACE(n);
        EXPECT_NEAR(m[0], 0.25 * n, 1e-3 * n);  // the offset
        EXPECT_NEAR(m[3], 0.5 * n / 2, 1e-3 * n);
        EXPECT_NEAR(m[4], 0.0, 1e-3 * n);
    }
}

// A steady tone on a bin reads, once the smoothing has settled, as the analyser reads it: the
// Blackman window puts 0.21 A in its bin, 0.125 A in each neighbour, 0.02 A two bins off and
// nothing further; each mapped from -100..-30 dB onto bytes. Louder than -30 dB is 1.
TEST(MusicSpectrum, AToneReadsAtItsBinAndLevel) {
    const struct {
        int bin;
        double amplitude;
    } tones[] = {{100, 0.05}, {12, 0.002}, {300, 0.9}};
    for (const auto& t : tones) {
        SCOPED_TRACE(t.bin);
        const std::vector<float> window = analyserTone(t.bin, t.amplitude);
        Demo::MusicAnalyser analyser;
        for (int frame = 0; frame < 120; ++frame) analyser.step(window.data(), 1.0f / 60.0f);
        std::vector<float> rows(2 * Demo::musicTextureWidth);
        analyser.rows(window.data(), rows.data());
        const double share[] = {0.21, 0.125, 0.02};
        for (int d = -2; d <= 2; ++d) {
            const double want = byteLevel(share[std::abs(d)] * t.amplitude);
            EXPECT_NEAR(rows[size_t(t.bin + d)], want, 1.01 / 255.0) << "bin " << t.bin + d;
        }
        EXPECT_EQ(rows[size_t(t.bin + 4)], 0.0f);
        EXPECT_EQ(rows[size_t(t.bin - 4)], 0.0f);
        for (int n : {0, 77, 511}) {
            const double byte = std::floor(128.0 * (1.0 + window[size_t(n)]));
            EXPECT_EQ(rows[size_t(Demo::musicTextureWidth + n)], float(byte / 255.0)) << "sample " << n;
        }
    }
    EXPECT_EQ(Demo::analyserFrequencyLevel(0.5f), 1.0f);
    EXPECT_EQ(Demo::analyserFrequencyLevel(0.0f), 0.0f);
    EXPECT_EQ(Demo::analyserWaveLevel(0.0f), 128.0f / 255.0f);
    EXPECT_EQ(Demo::analyserWaveLevel(1.0f), 1.0f);
    EXPECT_EQ(Demo::analyserWaveLevel(-1.0f), 0.0f);
}

// The smoothing keeps 0.8 of the last value per 60th of a second, whatever the frame rate;
// a reset, or silence, starts from nothing.
TEST(MusicSpectrum, SmoothingFollowsTimeNotFrames) {
    const std::vector<float> window = analyserTone(50, 0.3);
    const struct {
        int frames;
        float frameTime;
    } rates[] = {{6, 1.0f / 60.0f}, {2, 0.05f}, {12, 0.0125f}};
    for (const auto& r : rates) {
        Demo::MusicAnalyser analyser;
        for (int i = 0; i < r.frames; ++i) analyser.step(window.data(), r.frameTime);
        const double seconds = r.frames * double(r.frameTime);
        EXPECT_NEAR(analyser.smoothed[50], 0.21 * 0.3 * (1.0 - std::pow(0.8, 60.0 * seconds)), 1e-4)
            << r.frames;
        analyser.reset();
        EXPECT_EQ(analyser.smoothed[50], 0.0f);
    }
    Demo::MusicAnalyser silent;
    silent.step(nullptr, 0.1f);
    std::vector<float> rows(2 * Demo::musicTextureWidth);
    silent.rows(nullptr, rows.data());
    EXPECT_EQ(rows[0], 0.0f);
    EXPECT_EQ(rows[Demo::musicTextureWidth + 3], 128.0f / 255.0f);
}
