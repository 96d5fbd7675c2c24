// Pictures a pass samples that no file provides, made in code so every run sees the same
// texels. RGBA, 8 bits per component, rows bottom first; no GL.
//
//   noise        256 x 256, every component of every texel an independent value from a fixed
//                integer hash of (x, y, component): white noise that tiles (Bonzomatic's
//                texNoise)
//   checker      256 x 256, 8 x 8 squares of 32 texels, black and white, white at the
//                bottom-left (texChecker)
//   placeholder  64 x 64, 8 x 8 squares of 8 texels, grey 64 and 192, averaging mid grey:
//                what a sampler2D that no channel or name feeds samples (a party's logo)
#pragma once

#include <cstdint>
#include <vector>

namespace Demo {

struct BuiltInPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
};

BuiltInPicture noisePicture();
BuiltInPicture checkerPicture();
BuiltInPicture placeholderPicture();

}  // namespace Demo
