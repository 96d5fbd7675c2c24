// Bonzomatic's spectrum textures: texFFT, texFFTSmoothed and texFFTIntegrated, each a 1D
// texture of fftBinCount single floats, linear, clamped to the edge, filled from an
// FftHistory (texture(texFFT, f) with f from 0 to 1 spans 0 to 22050 Hz). Main thread, a
// context current.
#pragma once

#include "shaders/fft_history.h"
#include "shaders/owned_gl_objects.h"

namespace Demo {

enum class FftTexture { Current, Smoothed, Integrated };
constexpr int fftTextureCount = 3;

class FftTextures {
public:
    // Makes the textures whose flags are set (indexed by FftTexture).
    void init(const bool (&wanted)[fftTextureCount]);
    // Uploads the wanted arrays of the history. Does not allocate.
    void upload(const FftHistory& history);
    unsigned int name(FftTexture which) const { return textures_[int(which)].name(); }

private:
    OwnedTexture textures_[fftTextureCount];
};

}  // namespace Demo
