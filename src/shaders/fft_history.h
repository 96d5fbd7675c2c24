// The soundtrack's spectrum as a pass's Bonzomatic textures read it, with the two histories
// that need earlier frames; plain numbers, no GL.
#pragma once

#include "script/timeline.h"

#include <vector>

namespace Demo {

constexpr int fftBinCount = spectrumChannelCount;  // 512; band k centred on k * 44100 / 1024 Hz

// Time constant, in seconds, with which texFFTSmoothed follows texFFT: a step in a band is
// 63 % followed after 0.16 s, as a factor of 0.9 per frame at 60 frames per second gives,
// whatever the frame rate.
constexpr float fftSmoothingSeconds = 0.16f;

// A spectrum value as a texture holds it: clamped to 0..1, NaN as 0.
float spectrumLevel(float value);

struct FftHistory {
    std::vector<float> current = std::vector<float>(fftBinCount, 0.0f);     // texFFT
    std::vector<float> smoothed = std::vector<float>(fftBinCount, 0.0f);    // texFFTSmoothed
    std::vector<float> integrated = std::vector<float>(fftBinCount, 0.0f);  // texFFTIntegrated

    // All zero: where a pass's event starts.
    void reset();
    // One frame: current = spectrumLevel of each of the fftBinCount values (the sync channels
    // the soundtrack writes); smoothed moves towards it by 1 - exp(-frameTime /
    // fftSmoothingSeconds); integrated adds current * frameTime (level-seconds). frameTime is
    // taken within 0..1 s, NaN as 0. A null spectrum reads as silence.
    void step(const float* spectrum, float frameTime);
};

}  // namespace Demo
