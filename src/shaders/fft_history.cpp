#include "shaders/fft_history.h"

#include "shaders/music_spectrum.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Demo {

static_assert(fftBinCount * 2 == analysisFrames, "one bin for every two frames of the window");

float spectrumLevel(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

void FftHistory::reset() {
    for (std::vector<float>* v : {&current, &smoothed, &slight, &integrated})
        std::fill(v->begin(), v->end(), 0.0f);
    peak = 0.0f;
}

void FftHistory::step(const float* window, float frameTime) {
    const float frames = 60.0f * (frameTime > 0.0f ? std::min(frameTime, 1.0f) : 0.0f);
    std::array<float, analysisFrames> samples{};
    if (window) std::copy(window, window + analysisFrames, samples.begin());
    std::array<float, fftBinCount> bins;
    fourierMagnitudes(samples.data(), analysisFrames, bins.data());
    float loudest = fftPeakFloor;
    for (float& b : bins) {
        b = std::isfinite(b) ? 2.0f * b : 0.0f;
        loudest = std::max(loudest, b);
    }
    if (!(peak >= loudest)) {
        peak = loudest;
    } else {
        const float fall = std::pow(fftPeakFall, frames);
        peak = peak * fall + loudest * (1.0f - fall);
    }
    const float keep = std::pow(fftSmoothing, frames);
    const float keepSlight = std::pow(fftSlightSmoothing, frames);
    for (int k = 0; k < fftBinCount; ++k) {
        const size_t i = size_t(k);
        current[i] = spectrumLevel(bins[i] / peak);
        smoothed[i] = smoothed[i] * keep + current[i] * (1.0f - keep);
        slight[i] = slight[i] * keepSlight + current[i] * (1.0f - keepSlight);
        integrated[i] += slight[i] * frames;
        if (integrated[i] >= fftIntegratedWrap) integrated[i] = std::fmod(integrated[i], fftIntegratedWrap);
    }
}

}  // namespace Demo
