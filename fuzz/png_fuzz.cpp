// Any bytes as a PNG file: the decoder gives a picture of exactly width x height x components
// bytes or a reason, and never touches memory it does not own.
#include "gfx/png_bind.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool keepAlpha : {true, false}) {
        Demo::PngImage image;
        std::string error;
        if (!Demo::decodePng(data, size, keepAlpha, image, error)) continue;
        const size_t expected = size_t(image.width) * image.height * image.components;
        if (image.pixels.size() != expected) std::abort();
        if (!keepAlpha && image.components != 3) std::abort();
    }
    return 0;
}
