// Ogg Vorbis encoding in memory with a fixed stream serial number, so the same samples always
// give the same file.
#pragma once

#include <cstdint>
#include <vector>

namespace lamina::assets {

// Interleaved stereo floats in [-1, 1] at `rate` Hz; VBR quality from -0.1 to 1.
std::vector<uint8_t> encodeOggVorbis(const std::vector<float>& interleavedStereo, int rate, double quality);

}  // namespace lamina::assets
