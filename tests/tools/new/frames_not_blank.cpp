// frames_not_blank FILE.png...: exits 0 when every picture shows something, 1 naming the first
// that is blank (a flat or nearly flat picture) or cannot be read.
#include "gfx/png_bind.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Spread of the luminance (0..255): its standard deviation.
double luminanceSpread(const Demo::PngImage& image) {
    const size_t count = static_cast<size_t>(image.width) * image.height;
    double sum = 0, squares = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = image.pixels.data() + i * image.components;
        const double y = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        sum += y;
        squares += y * y;
    }
    const double mean = sum / count;
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: frames_not_blank FILE.png...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Demo::PngImage image;
        std::string error;
        if (bytes.empty() || !Demo::decodePng(bytes.data(), bytes.size(), false, image, error)) {
            std::fprintf(stderr, "%s: cannot read: %s\n", argv[i], error.c_str());
            return 1;
        }
        const double spread = luminanceSpread(image);
        if (spread < 8.0) {
            std::fprintf(stderr, "%s: blank (luminance spread %.2f)\n", argv[i], spread);
            return 1;
        }
    }
    return 0;
}
