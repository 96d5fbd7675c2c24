// The soundtrack's spectrum as a pass's Bonzomatic textures read it, scaled as Bonzomatic
// scales its own, with the histories that need earlier frames; plain numbers, no GL.
//
// Bonzomatic transforms the last 2048 frames of the mono mix with no window and takes
// 2 |X[k]| for its 1024 bins; it divides them by the loudest bin of the recent frames (a
// peak that jumps up at once and falls back by 0.995 a frame, never below 0.01), so
//   texFFT            1 is the loudest band of the recent music, 0 silence
//   texFFTSmoothed    texFFT followed by 0.9 a frame (0.9 of the last value kept)
//   texFFTIntegrated  the sum over frames of texFFT followed by 0.6 a frame, back by 1024
//                     when it passes 1024: a clock that runs while the band sounds
// "A frame" is a 60th of a second here: a frame of frameTime seconds keeps f ^ (60 *
// frameTime) and adds 60 * frameTime of a frame's sum, so every frame rate follows the same
// curves in time. The peak is taken with the frame's own bins (Bonzomatic divides by the one
// of the frame before), so no value passes 1, not even on an event's first frame.
#pragma once

#include <vector>

namespace Demo {

constexpr int fftBinCount = 1024;  // bin k centred on k * 44100 / 2048 Hz

constexpr float fftPeakFloor = 0.01f;
constexpr float fftPeakFall = 0.995f;
constexpr float fftSmoothing = 0.9f;
constexpr float fftSlightSmoothing = 0.6f;
constexpr float fftIntegratedWrap = 1024.0f;

// A spectrum value as a texture holds it: clamped to 0..1, NaN as 0.
float spectrumLevel(float value);

struct FftHistory {
    std::vector<float> current = std::vector<float>(fftBinCount, 0.0f);     // texFFT
    std::vector<float> smoothed = std::vector<float>(fftBinCount, 0.0f);    // texFFTSmoothed
    std::vector<float> slight = std::vector<float>(fftBinCount, 0.0f);      // what is integrated
    std::vector<float> integrated = std::vector<float>(fftBinCount, 0.0f);  // texFFTIntegrated
    float peak = 0.0f;  // of 2 |X[k]|, as it falls

    // All zero: where a pass's event starts.
    void reset();
    // One frame: window is analysisFrames (music_spectrum.h) samples of the mono mix, oldest
    // first; null reads as silence. frameTime is taken within 0..1 s, NaN as 0. Does not
    // allocate.
    void step(const float* window, float frameTime);
};

}  // namespace Demo
