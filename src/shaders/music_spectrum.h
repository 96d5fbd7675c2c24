// The soundtrack as Shadertoy's music input analyses it: a WebAudio AnalyserNode with its
// defaults (fftSize 2048, a Blackman window, smoothingTimeConstant 0.8, minDecibels -100,
// maxDecibels -30) read with getByteFrequencyData and getByteTimeDomainData, one read per
// frame. Plain numbers, no GL.
#pragma once

#include <vector>

namespace Demo {

// Frames of the mono mix (L + R) / 2 each analysis reads, ending at the frame heard now: the
// analyser's fftSize, and Bonzomatic's window too.
constexpr int analysisFrames = 2048;

// |X[k]| for k = 0 .. n/2 - 1 of the discrete Fourier transform of n real samples, unscaled
// (a sine of amplitude A on bin k gives A * n / 2 there). n a power of two from 2 to
// analysisFrames. Does not allocate.
void fourierMagnitudes(const float* samples, int n, float* magnitudes);

// The music texture: 512 x 2, row 0 the lowest 512 of the analyser's 1024 bins (bin k
// centred on k * 44100 / 2048 Hz, so the row spans 0 to 11 kHz), row 1 the waveform.
constexpr int musicTextureWidth = 512;
constexpr float analyserMinDecibels = -100.0f;
constexpr float analyserMaxDecibels = -30.0f;
// The analyser's smoothing between two reads; a frame of frameTime seconds keeps
// analyserSmoothing ^ (60 * frameTime) of the last value, so 60 frames a second read as the
// browser's do and other rates follow the same curve in time.
constexpr float analyserSmoothing = 0.8f;

// A smoothed magnitude (|X[k]| / fftSize) as the texture holds it: its decibels mapped from
// minDecibels (0) to maxDecibels (1), taken to a byte as getByteFrequencyData does, over 255.
// 1 is -30 dB or louder: a sine of amplitude 0.15 or more (-16.4 dB below full scale)
// centred on the bin; each step of 1/255 is 0.27 dB.
float analyserFrequencyLevel(float magnitude);
// A sample (-1..1) as getByteTimeDomainData gives it, over 255: silence is 128/255.
float analyserWaveLevel(float sample);

struct MusicAnalyser {
    // The smoothed magnitudes of the texture's bins, |X[k]| / fftSize.
    std::vector<float> smoothed = std::vector<float>(musicTextureWidth, 0.0f);

    // All zero: where a pass's event starts, as a new analyser does.
    void reset();
    // One read: window is analysisFrames samples of the mono mix, oldest first (null reads as
    // silence); frameTime (taken within 0..1 s, NaN as 0) sets the smoothing. Does not
    // allocate.
    void step(const float* window, float frameTime);
    // The texture's 2 x musicTextureWidth values: row 0 the levels of smoothed, row 1 the
    // first musicTextureWidth samples of window (the oldest, as a byte array shorter than
    // fftSize receives them); null reads as silence.
    void rows(const float* window, float* out) const;
};

}  // namespace Demo
