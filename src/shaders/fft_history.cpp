#include "shaders/fft_history.h"

#include <algorithm>
#include <cmath>

namespace Demo {

float spectrumLevel(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }

void FftHistory::reset() {
    std::fill(current.begin(), current.end(), 0.0f);
    std::fill(smoothed.begin(), smoothed.end(), 0.0f);
    std::fill(integrated.begin(), integrated.end(), 0.0f);
}

void FftHistory::step(const float* spectrum, float frameTime) {
    const float dt = frameTime > 0.0f ? std::min(frameTime, 1.0f) : 0.0f;
    const float follow = 1.0f - std::exp(-dt / fftSmoothingSeconds);
    for (int k = 0; k < fftBinCount; ++k) {
        const float level = spectrum ? spectrumLevel(spectrum[k]) : 0.0f;
        current[size_t(k)] = level;
        smoothed[size_t(k)] += (level - smoothed[size_t(k)]) * follow;
        integrated[size_t(k)] += level * dt;
    }
}

}  // namespace Demo
