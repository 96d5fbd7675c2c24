// 8-bit pictures and their PNG and JPEG files, in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace lamina::assets {

// Rows top first, `channels` bytes per pixel (3 = RGB, 4 = RGBA, not premultiplied).
struct Image {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> pixels;

    Image() = default;
    Image(int w, int h, int c) : width(w), height(h), channels(c), pixels(static_cast<size_t>(w) * h * c) {}
    uint8_t* at(int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * channels; }
    const uint8_t* at(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * channels; }
};

std::vector<uint8_t> encodePng(const Image& image);
std::vector<uint8_t> encodeJpeg(const Image& image, int quality);  // image must be RGB

// Decoders for checking files; nothing when the bytes are not a valid file.
std::optional<Image> decodePng(const std::vector<uint8_t>& bytes);
std::optional<Image> decodeJpeg(const std::vector<uint8_t>& bytes);

}  // namespace lamina::assets
