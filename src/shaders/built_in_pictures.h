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
//   environment  six faces of 64 x 64 for a `cube:` channel, in GL's face order (+X, -X,
//                +Y, -Y, +Z, -Z), row 0 at t = 0: a sky from pale blue at the horizon to deep
//                blue overhead, a sun towards (0.5, 0.6, -0.6), brown ground below the
//                horizon fading darker downwards, so a reflection shows up from down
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

constexpr int cubeFaceCount = 6;
BuiltInPicture environmentFace(int face);
// The direction (not normalised) through the point (s, t), each 0..1, of a cube map face,
// as GL picks faces and coordinates from a direction.
void cubeFaceDirection(int face, float s, float t, float (&direction)[3]);

}  // namespace Demo
