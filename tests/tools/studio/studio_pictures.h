// Pictures for the studio's tests: a gradient to offer as a frame, and a JPEG decoder (libjpeg,
// as any viewer would decode the studio's frames).
#pragma once

#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

namespace studio_test {

// RGB rows bottom to top, as glReadPixels gives them: red rises to the right, green towards
// the top, blue is 40.
inline std::vector<uint8_t> gradient(int width, int height) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            p[0] = uint8_t(x * 255 / (width - 1));
            p[1] = uint8_t(y * 255 / (height - 1));
            p[2] = 40;
        }
    return rgb;
}

struct DecodedPicture {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top to bottom
};

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

inline void jumpOnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1); }

// Only C objects and the output's buffer, sized before any libjpeg call can fail, live here.
inline bool decodeInto(const unsigned char* bytes, size_t size, DecodedPicture* out) {
    jpeg_decompress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jumpOnJpegError;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width > 4096 || info.image_height > 4096) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out->width = int(info.output_width);
    out->height = int(info.output_height);
    unsigned char* pixels = out->rgb.data();
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + size_t(info.output_scanline) * out->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

inline DecodedPicture decodeJpeg(const std::string& jpeg) {
    DecodedPicture picture;
    picture.rgb.resize(size_t(4096) * 4096 * 3);
    picture.ok = decodeInto(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), &picture);
    picture.rgb.resize(picture.ok ? size_t(picture.width) * picture.height * 3 : 0);
    return picture;
}

}  // namespace studio_test
