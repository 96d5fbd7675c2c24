#include "shaders/built_in_pictures.h"

#include <algorithm>
#include <cmath>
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

void cubeFaceDirection(int face, float s, float t, float (&d)[3]) {
    const float sc = 2.0f * s - 1.0f, tc = 2.0f * t - 1.0f;
    const float table[cubeFaceCount][3] = {
        {1.0f, -tc, -sc}, {-1.0f, -tc, sc}, {sc, 1.0f, tc},
        {sc, -1.0f, -tc}, {sc, -tc, 1.0f}, {-sc, -tc, -1.0f},
    };
    const int f = std::clamp(face, 0, cubeFaceCount - 1);
    for (int i = 0; i < 3; ++i) d[i] = table[f][i];
}

BuiltInPicture environmentFace(int face) {
    constexpr int size = 64;
    BuiltInPicture p{size, size, std::vector<uint8_t>(size_t(size) * size * 4)};
    const float sun[3] = {0.5f / 0.9849f, 0.6f / 0.9849f, -0.6f / 0.9849f};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d[3];
            cubeFaceDirection(face, (float(x) + 0.5f) / size, (float(y) + 0.5f) / size, d);
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (float& c : d) c /= length;
            float rgb[3];
            if (d[1] >= 0.0f) {
                const float up = std::sqrt(d[1]);
                const float horizon[3] = {0.78f, 0.85f, 0.93f}, zenith[3] = {0.12f, 0.3f, 0.72f};
                for (int i = 0; i < 3; ++i) rgb[i] = horizon[i] + (zenith[i] - horizon[i]) * up;
                const float toSun = d[0] * sun[0] + d[1] * sun[1] + d[2] * sun[2];
                const float glow = std::pow(std::max(toSun, 0.0f), 64.0f);
                for (float& c : rgb) c += glow;
            } else {
                const float down = std::sqrt(-d[1]);
                const float near[3] = {0.45f, 0.38f, 0.3f}, far[3] = {0.16f, 0.12f, 0.09f};
                for (int i = 0; i < 3; ++i) rgb[i] = near[i] + (far[i] - near[i]) * down;
            }
            uint8_t* texel = &p.rgba[(size_t(y) * size + x) * 4];
            for (int i = 0; i < 3; ++i) texel[i] = uint8_t(std::lround(std::clamp(rgb[i], 0.0f, 1.0f) * 255.0f));
            texel[3] = 255;
        }
    return p;
}

}  // namespace Demo
