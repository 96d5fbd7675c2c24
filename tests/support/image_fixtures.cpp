/*
 * Builds one- or two-colour pictures in memory and encodes them as PNG or JPEG, so tests need no
 * stored images. The writers take the component count from the picture and derive the colour
 * format from it. Raw byte helpers and a per-process scratch directory cover other files; parent
 * directories must exist before anything is written.
 */
#include "support/image_fixtures.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

namespace testsupport {

// The component count comes from the top colour alone, so both colours need the same length. The
// split rounds down: a height of 5 gives two top rows and three bottom ones.
Picture twoBands(int width, int height, std::vector<unsigned char> top,
                 std::vector<unsigned char> bottom) {
    Picture p;
    p.width = width;
    p.height = height;
    p.components = int(top.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto& c = y < height / 2 ? top : bottom;
            p.pixels.insert(p.pixels.end(), c.begin(), c.end());
        }
    return p;
}

Picture filled(int width, int height, std::vector<unsigned char> colour) {
    return twoBands(width, height, colour, colour);
}

bool writePng(const std::string& path, const Picture& picture) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = picture.components == 4   ? PNG_FORMAT_RGBA
                   : picture.components == 1 ? PNG_FORMAT_GRAY
                                             : PNG_FORMAT_RGB;
    // The zero stride tells libpng that rows are packed without padding.
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0,
                                            nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// False means the file could not be opened or closed. The standard libjpeg error manager ends the
// process on a fatal encoding error instead of returning.
bool writeJpeg(const std::string& path, const Picture& picture, int quality) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // The error manager must be in place before the compressor is created, since creation can
    // already report errors.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(picture.width);
    cinfo.image_height = JDIMENSION(picture.height);
    cinfo.input_components = picture.components;
    cinfo.in_color_space = picture.components == 1   ? JCS_GRAYSCALE
                           : picture.components == 4 ? JCS_CMYK
                                                     : JCS_RGB;
    // Defaults depend on the input colour space set above and overwrite the quality tables, so the
    // quality call has to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = size_t(picture.width) * picture.components;
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg advances next_scanline itself, which ends the loop. At 8 pixels of 3 components,
        // row 2 starts at byte 48. The cast only satisfies a non-const parameter.
        JSAMPROW row =
            const_cast<unsigned char*>(picture.pixels.data() + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Closing flushes buffered output, so a late write error shows up here.
    return std::fclose(file) == 0;
}

bool writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Stream buffer iterators keep whitespace bytes. A file that cannot be opened reads as empty.
std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string freshDirectory(const std::string& name) {
    namespace fs = std::filesystem;
    // The process id keeps concurrent test runs (several build trees) apart.
    const fs::path dir =
        fs::temp_directory_path() / ("lamina_" + name + "_" + std::to_string(::getpid()));
    // Asking for the same name twice in one process empties the first directory.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

}  // namespace testsupport
