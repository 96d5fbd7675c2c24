#include "shaders/music_spectrum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace Demo {

namespace {

constexpr double pi = 3.14159265358979323846;

// e^(-2 pi i k / analysisFrames) for k below analysisFrames / 2; a transform of n points steps
// through it by analysisFrames / n.
const std::array<std::complex<float>, analysisFrames / 2>& twiddles() {
    static const auto table = [] {
        std::array<std::complex<float>, analysisFrames / 2> t{};
        for (int k = 0; k < analysisFrames / 2; ++k)
            t[size_t(k)] = std::polar(1.0f, float(-2.0 * pi * k / analysisFrames));
        return t;
    }();
    return table;
}

// The analyser's Blackman window (alpha 0.16) over analysisFrames samples.
const std::array<float, analysisFrames>& blackman() {
    static const auto table = [] {
        std::array<float, analysisFrames> w{};
        const double a0 = 0.42, a1 = 0.5, a2 = 0.08;
        for (int n = 0; n < analysisFrames; ++n) {
            const double x = 2.0 * pi * n / analysisFrames;
            w[size_t(n)] = float(a0 - a1 * std::cos(x) + a2 * std::cos(2.0 * x));
        }
        return w;
    }();
    return table;
}

float frameTimeWithin(float frameTime) { return frameTime > 0.0f ? std::min(frameTime, 1.0f) : 0.0f; }

}  // namespace

void fourierMagnitudes(const float* samples, int n, float* magnitudes) {
    std::array<std::complex<float>, analysisFrames> x;
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    // Bit-reversed order in, then butterflies of width 2, 4, ... n.
    for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
        x[size_t(r)] = samples[i];
    }
    const auto& w = twiddles();
    for (int width = 2; width <= n; width *= 2) {
        const int half = width / 2;
        const int stride = analysisFrames / width;
        for (int start = 0; start < n; start += width)
            for (int k = 0; k < half; ++k) {
                const std::complex<float> odd = w[size_t(k * stride)] * x[size_t(start + k + half)];
                const std::complex<float> even = x[size_t(start + k)];
                x[size_t(start + k)] = even + odd;
                x[size_t(start + k + half)] = even - odd;
            }
    }
    for (int k = 0; k < n / 2; ++k) magnitudes[k] = std::abs(x[size_t(k)]);
}

float analyserFrequencyLevel(float magnitude) {
    if (!(magnitude > 0.0f)) return 0.0f;
    const double decibels = 20.0 * std::log10(double(magnitude));
    const double scaled = 255.0 * (decibels - analyserMinDecibels) /
                          (analyserMaxDecibels - analyserMinDecibels);
    return float(std::clamp(std::floor(scaled), 0.0, 255.0) / 255.0);
}

float analyserWaveLevel(float sample) {
    const double byte = std::floor(128.0 * (1.0 + double(sample)));
    return float(std::clamp(byte, 0.0, 255.0) / 255.0);
}

void MusicAnalyser::reset() { std::fill(smoothed.begin(), smoothed.end(), 0.0f); }

void MusicAnalyser::step(const float* window, float frameTime) {
    const float keep = std::pow(analyserSmoothing, 60.0f * frameTimeWithin(frameTime));
    std::array<float, analysisFrames> windowed{};
    if (window) {
        const auto& w = blackman();
        for (int n = 0; n < analysisFrames; ++n) windowed[size_t(n)] = window[n] * w[size_t(n)];
    }
    std::array<float, analysisFrames / 2> magnitudes;
    fourierMagnitudes(windowed.data(), analysisFrames, magnitudes.data());
    for (int k = 0; k < musicTextureWidth; ++k) {
        const float now = magnitudes[size_t(k)] / float(analysisFrames);
        float& s = smoothed[size_t(k)];
        s = keep * s + (1.0f - keep) * now;
        if (!std::isfinite(s)) s = 0.0f;
    }
}

void MusicAnalyser::rows(const float* window, float* out) const {
    for (int k = 0; k < musicTextureWidth; ++k) {
        out[k] = analyserFrequencyLevel(smoothed[size_t(k)]);
        out[musicTextureWidth + k] = analyserWaveLevel(window ? window[k] : 0.0f);
    }
}

}  // namespace Demo
