// PNG files straight into GL textures, on libpng and zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Demo {

// The mipmap mode and the transparency modes of pngBind.
constexpr int pngNoMipmaps = 0;  // level 0 only
constexpr int pngSolid = -1;     // drop any alpha channel
constexpr int pngAlpha = -2;     // keep the file's alpha channel (or its tRNS chunk)

// Filled by pngBind: the picture's size, the file's bit depth per sample, and the alpha bits
// of the uploaded texture (8 or 0).
struct PngInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t alpha = 0;
};

enum class PngStatus { Ok, CannotOpen, Corrupt };

// A decoded picture: 8 bits per sample, RGB or RGBA, rows top first with no padding.
struct PngImage {
    int width = 0;
    int height = 0;
    int components = 0;  // 3 or 4
    int fileDepth = 0;
    std::vector<unsigned char> pixels;
};

// Decodes PNG bytes. Every colour type becomes 8-bit RGB, or RGBA when the file has alpha
// (an alpha channel or a tRNS chunk) and keepAlpha is set. Sides are limited to 16384 and the
// picture to what the compressed data can hold. False with a reason on bad input; no GL.
bool decodePng(const unsigned char* data, size_t size, bool keepAlpha, PngImage& image,
               std::string& error);

// Generates and binds a new texture, sets its wrap (S and T) and filters as given and uploads
// the picture: level 0 only with pngNoMipmaps, every level (gluBuild2DMipmaps) with any other
// mipmap value. Rows go up in file order, so the top row is t = 0. Returns the texture name,
// which the caller owns and deletes (gl_names.h), and fills info; or returns 0 and leaves info
// and the GL state alone when the file cannot be read or decoded. status, when given, says
// which, and problem what is wrong in plain words (file_problem.h); pngBind itself reports
// nothing.
unsigned int pngBind(const char* path, int mipmap, int trans, PngInfo* info, int wrapst,
                     int minfilter, int magfilter, PngStatus* status = nullptr,
                     std::string* problem = nullptr);

}  // namespace Demo
