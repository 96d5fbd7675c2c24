/*
 * Paints and blends premultiplied float pixels, then converts them to 8-bit images. Painting may
 * push values above 1, and they stay that way until one of the conversion functions clamps them.
 * Cairo drawings enter through compositeCairo, which uses the same source-over rule as
 * Canvas::over.
 */
#include "assets/canvas.h"

#include <algorithm>
#include <cmath>

namespace lamina::assets {

namespace {

// Clamps before scaling, so 1.3 becomes 255 instead of wrapping, and rounds to nearest: 0.5 * 255
// = 127.5 gives 128.
uint8_t toByte(double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

// Replaces the pixel outright, multiplying the colour by alpha to keep the canvas premultiplied.
// Coordinates are not checked and must lie inside the canvas.
void Canvas::set(int x, int y, Rgb c, double alpha) {
    float* p = at(x, y);
    p[0] = static_cast<float>(c.r * alpha);
    p[1] = static_cast<float>(c.g * alpha);
    p[2] = static_cast<float>(c.b * alpha);
    p[3] = static_cast<float>(alpha);
}

void Canvas::over(int x, int y, Rgb c, double alpha) {
    // Pixels outside the canvas are ignored, so shapes may overlap its edges.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    float* p = at(x, y);
    // Source-over: white at alpha 0.25 on opaque black gives colour 0.25 + 0 * 0.75 = 0.25 and
    // alpha 0.25 + 1 * 0.75 = 1.
    const auto keep = static_cast<float>(1.0 - alpha);
    p[0] = static_cast<float>(c.r * alpha) + p[0] * keep;
    p[1] = static_cast<float>(c.g * alpha) + p[1] * keep;
    p[2] = static_cast<float>(c.b * alpha) + p[2] * keep;
    p[3] = static_cast<float>(alpha) + p[3] * keep;
}

// Adds light without touching alpha. Coordinates must be inside the canvas.
void Canvas::add(int x, int y, Rgb c) {
    float* p = at(x, y);
    p[0] += static_cast<float>(c.r);
    p[1] += static_cast<float>(c.g);
    p[2] += static_cast<float>(c.b);
}

// Since the stored colour is premultiplied, dropping alpha shows partly covered pixels as if over
// black.
Image toRgb(const Canvas& canvas) {
    Image image(canvas.width, canvas.height, 3);
    for (size_t i = 0, n = static_cast<size_t>(canvas.width) * canvas.height; i < n; ++i)
        for (int c = 0; c < 3; ++c) image.pixels[i * 3 + c] = toByte(canvas.rgba[i * 4 + c]);
    return image;
}

Image toRgba(const Canvas& canvas) {
    Image image(canvas.width, canvas.height, 4);
    for (size_t i = 0, n = static_cast<size_t>(canvas.width) * canvas.height; i < n; ++i) {
        // Dividing by alpha undoes the premultiplication: 0.25 stored at alpha 0.5 becomes 0.5,
        // byte 128. Fully transparent pixels are set to black to avoid dividing by zero.
        const float a = canvas.rgba[i * 4 + 3];
        for (int c = 0; c < 3; ++c)
            image.pixels[i * 4 + c] = a > 0 ? toByte(canvas.rgba[i * 4 + c] / a) : 0;
        image.pixels[i * 4 + 3] = toByte(a);
    }
    return image;
}

Image toRgbaPremultiplied(const Canvas& canvas) {
    Image image(canvas.width, canvas.height, 4);
    for (size_t i = 0, n = static_cast<size_t>(canvas.width) * canvas.height * 4; i < n; ++i)
        image.pixels[i] = toByte(canvas.rgba[i]);
    return image;
}

void compositeCairo(Canvas& canvas, cairo_surface_t* surface) {
    // Cairo may still hold pending drawing; flushing completes it before the pixels are read
    // directly.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The stride is in bytes and may exceed width * 4, so rows are located by stride.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < canvas.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < canvas.width; ++x) {
            const uint32_t px = row[x];  // premultiplied ARGB in native order
            const float a = static_cast<float>((px >> 24) & 255) / 255.0f;
            if (a == 0) continue;
            float* p = canvas.at(x, y);
            const float keep = 1.0f - a;
            // Cairo's colour is already multiplied by alpha, so it is added without another
            // multiplication.
            p[0] = static_cast<float>((px >> 16) & 255) / 255.0f + p[0] * keep;
            p[1] = static_cast<float>((px >> 8) & 255) / 255.0f + p[1] * keep;
            p[2] = static_cast<float>(px & 255) / 255.0f + p[2] * keep;
            p[3] = a + p[3] * keep;
        }
    }
}

// Each pass blurs rows from a into b, then columns from b back into a, so a holds the finished
// result. The running sum makes the cost per pixel independent of the radius.
Canvas blurred(const Canvas& canvas, int radius) {
    Canvas a = canvas, b = canvas;
    const int w = canvas.width, h = canvas.height;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                // Samples beyond the edge repeat the edge pixel, so borders do not darken.
                for (int x = -radius; x <= radius; ++x) sum += a.at(std::clamp(x, 0, w - 1), y)[c];
                for (int x = 0; x < w; ++x) {
                    b.at(x, y)[c] = static_cast<float>(sum / (2 * radius + 1));
                    // Slides the window one pixel. With radius 1 at x = 0 the sum is p0 + p0 + p1;
                    // adding p2 and removing p0 leaves p0 + p1 + p2, the window for x = 1.
                    sum += a.at(std::min(x + radius + 1, w - 1), y)[c] - a.at(std::max(x - radius, 0), y)[c];
                }
            }
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double sum = 0;
                for (int y = -radius; y <= radius; ++y) sum += b.at(x, std::clamp(y, 0, h - 1))[c];
                for (int y = 0; y < h; ++y) {
                    a.at(x, y)[c] = static_cast<float>(sum / (2 * radius + 1));
                    sum += b.at(x, std::min(y + radius + 1, h - 1))[c] - b.at(x, std::max(y - radius, 0))[c];
                }
            }
    }
    return a;
}

}  // namespace lamina::assets
