#include "shaders/fft_textures.h"

#include "platform/gl_api.h"

namespace Demo {

void FftTextures::init(const bool (&wanted)[fftTextureCount]) {
    for (int i = 0; i < fftTextureCount; ++i)
        if (wanted[i]) textures_[i] = OwnedTexture::make1D(GL_R32F, fftBinCount, GL_LINEAR);
}

void FftTextures::upload(const FftHistory& history) {
    const std::vector<float>* arrays[fftTextureCount] = {&history.current, &history.smoothed,
                                                         &history.integrated};
    for (int i = 0; i < fftTextureCount; ++i)
        if (textures_[i].name() != 0)
            glTextureSubImage1D(textures_[i].name(), 0, 0, fftBinCount, GL_RED, GL_FLOAT,
                                arrays[i]->data());
}

}  // namespace Demo
