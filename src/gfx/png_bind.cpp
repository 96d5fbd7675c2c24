/*
 * Decodes PNG bytes held in memory to tightly packed 8-bit RGB or RGBA and uploads them as a new
 * GL texture. pngBind reads the whole file, decodePng checks the signature, and decode then has
 * libpng pull the bytes through readBytes. One MemoryReader serves as both the input and the place
 * an error text lands, since a libpng failure leaves decode by longjmp. GL is touched only once
 * decoding has succeeded.
 */
#include "gfx/png_bind.h"

#include "base/file_problem.h"
#include "base/file_reader.h"
#include "platform/gl_api.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Demo {
namespace {

constexpr uint32_t maxSide = 16384;
constexpr size_t maxFileBytes = size_t(256) << 20;
// zlib inflates at most about 1032:1, and one packed bit can become four output bytes.
constexpr uint64_t maxExpansion = 1032 * 32;

// Borrows data and must outlive decode, because the error text is read after the jump has unwound.
// position never exceeds size.
struct MemoryReader {
    const unsigned char* data;
    size_t size;
    size_t position;
    char error[200];
};

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Subtracting keeps the check free of overflow: with size 100 and position 90, a request for
    // 20 exceeds the 10 left. png_error does not return, so the copy never runs past the end.
    if (length > reader->size - reader->position) png_error(png, "file is truncated");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

void onError(png_structp png, png_const_charp message) {
    auto* reader = static_cast<MemoryReader*>(png_get_error_ptr(png));
    std::snprintf(reader->error, sizeof reader->error, "%s", message ? message : "bad data");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so this frame holds only plain data: the buffers are
// malloc'd and freed on both paths.
bool decode(MemoryReader& reader, bool keepAlpha, PngImage& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, onError, onWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // Both change after setjmp, so without volatile their values would be indeterminate once
    // longjmp returns here, and the frees below could not rely on them.
    unsigned char* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::free(pixels);
        std::free(rows);
        return false;
    }
    png_set_read_fn(png, &reader, readBytes);
    png_set_user_limits(png, maxSide, maxSide);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, &interlace, nullptr,
                 nullptr);
    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // Applies to palette files too: their transparency becomes a fourth channel, which the strip
    // below removes again when alpha is not wanted.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!keepAlpha) png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    // Has to follow all the transform requests: from here on info describes the converted rows,
    // not the file's.
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (channels != 3 && channels != 4) png_error(png, "unsupported pixel layout");
    if (rowBytes != size_t(channels) * width) png_error(png, "unsupported pixel layout");
    const uint64_t total = uint64_t(rowBytes) * height;
    // Refuses a tiny file that claims a huge picture before memory is allocated: 100 bytes allow
    // 33024 x 100 + 65536 = 3367936 bytes.
    if (total > maxExpansion * reader.size + 65536)
        png_error(png, "picture is larger than its data can hold");

    // malloc(0) may return null, which would pass for a lack of memory.
    pixels = static_cast<unsigned char*>(std::malloc(total ? total : 1));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (height ? height : 1)));
    if (!pixels || !rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + size_t(y) * rowBytes;
    png_read_image(png, rows);

    image.width = int(width);
    image.height = int(height);
    image.components = channels;
    image.fileDepth = bitDepth;
    image.pixels.assign(pixels, pixels + total);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(pixels);
    std::free(rows);
    return true;
}

}  // namespace

bool decodePng(const unsigned char* data, size_t size, bool keepAlpha, PngImage& image,
               std::string& error) {
    image = PngImage();
    MemoryReader reader{data, size, 0, {0}};
    // png_sig_cmp needs eight bytes; it does not move the reader, so libpng reads the signature
    // again from position 0.
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        error = "not a PNG file";
        return false;
    }
    if (!decode(reader, keepAlpha, image)) {
        error = reader.error[0] ? reader.error : "cannot decode";
        image = PngImage();
        return false;
    }
    return true;
}

unsigned int pngBind(const char* path, int mipmap, int trans, PngInfo* info, int wrapst,
                     int minfilter, int magfilter, PngStatus* status, std::string* problem) {
    std::vector<unsigned char> bytes;
    const FileRead read = readFileBytes(path, bytes, maxFileBytes);
    if (read != FileRead::Ok) {
        if (problem) *problem = fileReadProblem(read, bytes.size(), maxFileBytes);
        if (status) *status = PngStatus::CannotOpen;
        return 0;
    }
    PngImage image;
    std::string error;
    // Any trans but pngSolid keeps alpha, not just pngAlpha.
    if (!decodePng(bytes.data(), bytes.size(), trans != pngSolid, image, error)) {
        if (problem) *problem = bytes.empty() ? "empty" : error;
        if (status) *status = PngStatus::Corrupt;
        return 0;
    }
    if (problem) problem->clear();

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows are packed: an RGB row 5 wide is 15 bytes, which an alignment of 4 would read as 16,
    // skewing the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = image.components == 4 ? GL_RGBA : GL_RGB;
    // With level 0 alone, a minfilter that uses mipmaps leaves a texture larger than one texel
    // incomplete.
    if (mipmap == pngNoMipmaps)
        glTexImage2D(GL_TEXTURE_2D, 0, format, image.width, image.height, 0, format,
                     GL_UNSIGNED_BYTE, image.pixels.data());
    else
        gluBuild2DMipmaps(GL_TEXTURE_2D, format, image.width, image.height, format,
                          GL_UNSIGNED_BYTE, image.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapst);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapst);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minfilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magfilter);

    if (info) {
        info->width = uint32_t(image.width);
        info->height = uint32_t(image.height);
        // The file's depth, so a 16-bit file gives 16 although its samples were uploaded with 8.
        info->depth = uint32_t(image.fileDepth);
        info->alpha = image.components == 4 ? 8 : 0;
    }
    if (status) *status = PngStatus::Ok;
    return name;
}

}  // namespace Demo
