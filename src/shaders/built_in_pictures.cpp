#include "shaders/built_in_pictures.h"

#include <cstddef>

namespace Demo {

namespace {

// A 32-bit integer hash with full avalanche (each input bit flips about half the output bits).
uint32_t mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352du;
    v ^= v >> 15;
    v *= 0x846ca68bu;
    v ^= v >> 16;
    return v;
}

BuiltInPicture squares(int size, int square, uint8_t light, uint8_t dark) {
    BuiltInPicture p{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const uint8_t v = ((x / square + y / square) % 2 == 0) ? light : dark;
            uint8_t* texel = &p.rgba[(size_t(y) * size + x) * 4];
            texel[0] = texel[1] = texel[2] = v;
            texel[3] = 255;
        }
    }
    return p;
}

}  // namespace

BuiltInPicture noisePicture() {
    constexpr int size = 256;
    BuiltInPicture p{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
    for (size_t i = 0; i < p.rgba.size(); ++i)
        p.rgba[i] = uint8_t(mix(uint32_t(i) + 0x9e3779b9u) >> 24);
    return p;
}

BuiltInPicture checkerPicture() { return squares(256, 32, 255, 0); }

BuiltInPicture placeholderPicture() { return squares(64, 8, 192, 64); }

}  // namespace Demo
