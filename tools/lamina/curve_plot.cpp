#include "curve_plot.h"

#include "atomic_output.h"
#include "number_text.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lamina {
namespace {

cairo_status_t writeToOutput(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<AtomicOutput*>(closure)->write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

constexpr int width = 900, height = 500;
constexpr double left = 80, right = 20, top = 40, bottom = 50;


void text(cairo_t* cr, double x, double y, const std::string& s, double alignX) {
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    cairo_move_to(cr, x - ext.width * alignX, y);
    cairo_show_text(cr, s.c_str());
}

}  // namespace

std::string curveTickText(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", value);
    return shortestFloatText(static_cast<float>(std::strtod(buf, nullptr)));
}

std::vector<double> curveValueTicks(double low, double high) {
    const double span = high - low;
    // Values too close together for their size to have round steps between them: the ends.
    if (!(span > 0) || !std::isfinite(span) || span < 1e-12 * std::max(std::fabs(low), std::fabs(high)))
        return {low, high};
    double step = std::pow(10.0, std::floor(std::log10(span / 6)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0, 20.0}) {
        if (std::ceil(high / (step * m) - 1e-9) - std::floor(low / (step * m) + 1e-9) <= 6) {
            step *= m;
            break;
        }
    }
    const long long first = static_cast<long long>(std::floor(low / step + 1e-9));
    const long long last = static_cast<long long>(std::ceil(high / step - 1e-9));
    std::vector<double> ticks;
    // Multiplying the index by the step keeps 0 exactly 0 and avoids drift along the axis.
    for (long long i = first; i <= last; ++i) ticks.push_back(static_cast<double>(i) * step);
    return ticks;
}

bool writeCurvePng(const std::string& path, const std::string& title,
                   const std::vector<std::pair<float, float>>& points, std::string& error) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);

    // Ranges over the finite points only; NaN and infinite values leave gaps in the line.
    double t0 = 0, t1 = 1, v0 = 0, v1 = 1;
    bool any = false;
    for (const auto& [t, v] : points) {
        if (!std::isfinite(t) || !std::isfinite(v)) continue;
        if (!any) t0 = t1 = t, v0 = v1 = v, any = true;
        t0 = std::min<double>(t0, t), t1 = std::max<double>(t1, t);
        v0 = std::min<double>(v0, v), v1 = std::max<double>(v1, v);
    }
    if (t1 <= t0) t1 = t0 + 1;
    if (v1 <= v0) {  // a constant: half a unit either side, or more for a large one
        const double pad = std::max(0.5, std::fabs(v0) * 1e-3);
        v0 -= pad, v1 += pad;
    }
    const std::vector<double> valueTicks = curveValueTicks(v0, v1);
    v0 = valueTicks.front(), v1 = valueTicks.back();
    const double plotW = width - left - right, plotH = height - top - bottom;
    auto px = [&](double t) { return left + (t - t0) / (t1 - t0) * plotW; };
    auto py = [&](double v) { return top + (v1 - v) / (v1 - v0) * plotH; };

    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    for (int i = 0; i <= 4; ++i) {  // grid: quarters of the time range, the value ticks
        double x = left + plotW * i / 4;
        cairo_move_to(cr, x + 0.5, top), cairo_line_to(cr, x + 0.5, top + plotH);
    }
    for (const double v : valueTicks) {
        const double y = std::round(py(v));
        cairo_move_to(cr, left, y + 0.5), cairo_line_to(cr, left + plotW, y + 0.5);
    }
    cairo_stroke(cr);
    if (v0 < 0 && v1 > 0) {  // the zero line
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        cairo_move_to(cr, left, py(0)), cairo_line_to(cr, left + plotW, py(0));
        cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, left + 0.5, top + 0.5, plotW, plotH);
    cairo_stroke(cr);
    for (int i = 0; i <= 4; ++i)
        text(cr, left + plotW * i / 4, top + plotH + 20, curveTickText(t0 + (t1 - t0) * i / 4), 0.5);
    for (const double v : valueTicks) text(cr, left - 8, std::round(py(v)) + 5, curveTickText(v), 1.0);
    text(cr, left + plotW / 2, height - 10, "event-local time (s)", 0.5);
    cairo_set_font_size(cr, 15);
    text(cr, left + plotW / 2, 25, title, 0.5);

    cairo_set_source_rgb(cr, 0.1, 0.3, 0.8);
    cairo_set_line_width(cr, 2);
    bool drawing = false;
    for (const auto& [t, v] : points) {
        if (!std::isfinite(t) || !std::isfinite(v)) {
            drawing = false;
            continue;
        }
        if (drawing) cairo_line_to(cr, px(t), py(v));
        else cairo_move_to(cr, px(t), py(v));
        drawing = true;
    }
    if (points.size() == 1 && drawing) cairo_rel_line_to(cr, 1, 0);
    cairo_stroke(cr);

    cairo_destroy(cr);
    AtomicOutput out(path);
    cairo_status_t status = out.ok() ? cairo_surface_write_to_png_stream(surface, writeToOutput, &out)
                                     : CAIRO_STATUS_WRITE_ERROR;
    cairo_surface_destroy(surface);
    if (!out.ok()) {
        error = out.error();
        return false;
    }
    if (status != CAIRO_STATUS_SUCCESS || !out.commit()) {
        error = out.error().empty() ? path + ": " + cairo_status_to_string(status) : out.error();
        return false;
    }
    return true;
}

}  // namespace lamina
