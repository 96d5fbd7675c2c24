// Any bytes as a JPEG file: the decoder gives an RGB picture within its size limits or
// nothing, and never touches memory it does not own.
#include "gfx/image_loading.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Demo::ImageRecord* image = Demo::decodeJpeg(data, size);
    if (!image) return 0;
    if (image->width < 1 || image->height < 1 || image->width > 16384 || image->height > 16384 ||
        image->rowBytes != 3 * image->width || !image->pixels)
        std::abort();
    delete image;
    return 0;
}
