// A float picture the generators paint into, and its hand-over to and from cairo.
#pragma once

#include "assets/image_codec.h"

#include <cairo.h>

#include <vector>

namespace lamina::assets {

struct Rgb {
    double r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }

// Premultiplied RGBA floats, rows top first.
struct Canvas {
    int width, height;
    std::vector<float> rgba;

    Canvas(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0.0f) {}
    float* at(int x, int y) { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
    void set(int x, int y, Rgb c, double alpha = 1.0);
    // Paints colour c with coverage `alpha` over what is there.
    void over(int x, int y, Rgb c, double alpha);
    void add(int x, int y, Rgb c);
};

// Opaque RGB (alpha dropped), straight RGBA, or RGBA keeping the premultiplied colour (for
// pictures that are added onto the screen, where uncovered texels must be black).
Image toRgb(const Canvas& canvas);
Image toRgba(const Canvas& canvas);
Image toRgbaPremultiplied(const Canvas& canvas);

// cairo draws into a surface of the canvas size; this composites it over the canvas.
void compositeCairo(Canvas& canvas, cairo_surface_t* surface);

// A three-pass box blur of the canvas' alpha-weighted colour, radius in pixels.
Canvas blurred(const Canvas& canvas, int radius);

}  // namespace lamina::assets
