#include "capture/frame_images.h"

#include "atomic_output.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cstdio>

namespace lamina {

namespace {

void writeToOutput(png_structp png, png_bytep data, png_size_t length) {
    if (!static_cast<AtomicOutput*>(png_get_io_ptr(png))->write(data, length)) png_error(png, "write failed");
}

void flushNothing(png_structp) {}

// libpng's own handler prints a line of its own; the output's error says what went wrong.
[[noreturn]] void failQuietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warnNowhere(png_structp, png_const_charp) {}

cairo_status_t writeCairoToOutput(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<AtomicOutput*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Encodes the rows into out; false when libpng reports an error, which it does by jumping
// back to the setjmp here.
bool encodePng(png_structp png, png_infop info, AtomicOutput* out, const uint8_t* rgbBottomUp, int width,
               int height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, writeToOutput, flushNothing);
    // Fast compression: frames are written every frame of a long capture.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(rgbBottomUp + static_cast<size_t>(y) * width * 3));
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool writePngFrame(const std::string& path, const uint8_t* rgbBottomUp, int width, int height,
                   std::string& error) {
    AtomicOutput out(path);
    if (!out.ok()) {
        error = out.error();
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, warnNowhere);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && encodePng(png, info, &out, rgbBottomUp, width, height);
    png_destroy_write_struct(&png, &info);
    if (ok && out.commit()) return true;
    error = out.error().empty() ? path + ": cannot encode the PNG" : out.error();
    return false;
}

ContactSheet::ContactSheet(int columnCount, int width)
    : columns(std::max(1, columnCount)), thumbnailWidth(std::max(16, width)) {}

void ContactSheet::add(const uint8_t* rgbBottomUp, int width, int height,
                       const std::string& label) {
    if (thumbnailHeight == 0) thumbnailHeight = std::max(1, thumbnailWidth * height / width);
    Thumbnail thumb;
    thumb.label = label;
    thumb.argb.resize(static_cast<size_t>(thumbnailWidth) * thumbnailHeight);
    // Box filter: each thumbnail pixel averages the source block it covers.
    for (int ty = 0; ty < thumbnailHeight; ++ty) {
        int y0 = ty * height / thumbnailHeight, y1 = std::max(y0 + 1, (ty + 1) * height / thumbnailHeight);
        for (int tx = 0; tx < thumbnailWidth; ++tx) {
            int x0 = tx * width / thumbnailWidth, x1 = std::max(x0 + 1, (tx + 1) * width / thumbnailWidth);
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int y = y0; y < y1; ++y) {
                const uint8_t* row = rgbBottomUp + static_cast<size_t>(height - 1 - y) * width * 3;
                for (int x = x0; x < x1; ++x, ++n) {
                    r += row[x * 3];
                    g += row[x * 3 + 1];
                    b += row[x * 3 + 2];
                }
            }
            thumb.argb[static_cast<size_t>(ty) * thumbnailWidth + tx] =
                0xFF000000u | (r / n) << 16 | (g / n) << 8 | (b / n);
        }
    }
    thumbnails.push_back(std::move(thumb));
}

bool ContactSheet::write(const std::string& path, std::string& error) const {
    if (thumbnails.empty()) {
        error = path + ": no frames for the contact sheet";
        return false;
    }
    const int gap = 6, labelHeight = 18;
    const int rows = static_cast<int>((thumbnails.size() + columns - 1) / columns);
    const int cellW = thumbnailWidth + gap, cellH = thumbnailHeight + labelHeight + gap;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns * cellW + gap, rows * cellH + gap);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.08, 0.08, 0.09);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12.0);
    for (size_t i = 0; i < thumbnails.size(); ++i) {
        const int x = gap + static_cast<int>(i % columns) * cellW;
        const int y = gap + static_cast<int>(i / columns) * cellH;
        cairo_surface_t* image = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(thumbnails[i].argb.data())),
            CAIRO_FORMAT_RGB24, thumbnailWidth, thumbnailHeight, thumbnailWidth * 4);
        cairo_set_source_surface(cr, image, x, y);
        cairo_paint(cr);
        cairo_surface_destroy(image);
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_move_to(cr, x + 2, y + thumbnailHeight + 13);
        cairo_show_text(cr, thumbnails[i].label.c_str());
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    AtomicOutput out(path);
    const bool ok = out.ok() && cairo_surface_write_to_png_stream(surface, writeCairoToOutput, &out) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (ok && out.commit()) return true;
    error = out.error().empty() ? path + ": cannot encode the PNG" : out.error();
    return false;
}

}  // namespace lamina
