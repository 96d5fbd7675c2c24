/*
 * Converts images to and from PNG and JPEG entirely in memory. libpng gets callbacks that append
 * to or read from a byte vector, while libjpeg uses its own memory source and destination. Both
 * libraries report fatal errors by jumping back to a setjmp point, where the encoders throw and
 * the decoders return nothing.
 */
#include "assets/image_codec.h"

#include <png.h>

#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

namespace lamina::assets {

namespace {

// libpng delivers the file in pieces; each is appended to the vector registered through
// png_set_write_fn.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Memory output needs no flushing, but passing null instead would select libpng's default, which
// treats the I/O pointer as a FILE.
void flushNothing(png_structp) {}

// A read position in a byte vector; at never exceeds the vector's size.
struct PngSource {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void readPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // Subtracting on the left cannot wrap because at is at most the size. png_error does not
    // return, so the copy below never runs past the end.
    if (src->bytes->size() - src->at < length) png_error(png, "truncated");
    std::memcpy(data, src->bytes->data() + src->at, length);
    src->at += length;
}

// The manager must stay the first member: libjpeg knows only its address, and jpegFail casts that
// back to the whole struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the process.
void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

}  // namespace

std::vector<uint8_t> encodePng(const Image& image) {
    if (image.channels != 3 && image.channels != 4) throw std::invalid_argument("PNG needs RGB or RGBA");
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 when first called; a later libpng error lands here again with a nonzero
    // value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed");
    }
    png_set_write_fn(png, &out, appendPngBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 image.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) png_write_row(png, const_cast<png_bytep>(image.at(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::optional<Image> decodePng(const std::vector<uint8_t>& bytes) {
    // Only inspects the signature. The source still starts at offset 0, because libpng reads those
    // eight bytes itself.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngSource src{&bytes, 0};
    Image image;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &src, readPngBytes);
    png_read_info(png, info);
    // Expands palettes to RGB, small grey depths to 8 bits and transparency chunks to alpha; the
    // next call reduces 16-bit samples to 8. Grey files stay grey, so the result can have one or
    // two channels.
    png_set_expand(png);
    png_set_strip_16(png);
    // Must follow the transformations and precede the channel query, which otherwise would
    // describe the file's original layout.
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    image = Image(static_cast<int>(png_get_image_width(png, info)), static_cast<int>(png_get_image_height(png, info)),
                  channels);
    for (int y = 0; y < image.height; ++y) png_read_row(png, image.at(0, y), nullptr);
    // Reads through to the end chunk, so a file cut off after its last row is rejected too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

std::vector<uint8_t> encodeJpeg(const Image& image, int quality) {
    if (image.channels != 3) throw std::invalid_argument("JPEG needs RGB");
    jpeg_compress_struct c{};
    JpegError error{};
    // The error manager must be in place before jpeg_create_compress, which can already report
    // errors.
    c.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    // A null buffer with size 0 makes jpeg_mem_dest allocate and grow the output with malloc, so
    // it is released with std::free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&c);
        std::free(buffer);
        throw std::runtime_error("JPEG encoding failed");
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(image.width);
    c.image_height = static_cast<JDIMENSION>(image.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality comes afterwards
    // because the defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.optimize_coding = TRUE;
    jpeg_start_compress(&c, TRUE);
    // jpeg_write_scanlines advances next_scanline, which drives the loop.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.at(0, static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Flushes the last data and settles buffer and size, so the copy has to come after it.
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

std::optional<Image> decodeJpeg(const std::vector<uint8_t>& bytes) {
    jpeg_decompress_struct d{};
    JpegError error{};
    d.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    Image image;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&d);
        return std::nullopt;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    // The output dimensions are valid once decompression has started. A greyscale file gives one
    // channel here, not three.
    image = Image(static_cast<int>(d.output_width), static_cast<int>(d.output_height), d.output_components);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = image.at(0, static_cast<int>(d.output_scanline));
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return image;
}

}  // namespace lamina::assets
