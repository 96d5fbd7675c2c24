#include "timeline/timeline_picture.h"

#include "timeline/png_output.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace lamina {
namespace {

struct Colour {
    double r, g, b;
};

constexpr double minLabelledBarPixels = 14.0;
constexpr double markHeight = 3.0;
constexpr double lowestHertz = 40.0, highestHertz = 22050.0;
constexpr double bandHertz = 44100.0 / 1024.0;
constexpr double decibelRange = 66.0;  // the spectrogram's colours span this far below its loud end

void setColour(cairo_t* cr, Colour c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// A light colour per label, the same wherever the label appears.
Colour labelColour(const std::string& label) {
    uint32_t hash = 2166136261u;
    for (unsigned char ch : label) hash = (hash ^ ch) * 16777619u;
    const double h = (hash % 360) / 60.0, s = 0.38, v = 0.95;
    const double c = v * s, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = v - c;
    const int sector = static_cast<int>(h);
    const Colour table[6] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
    const Colour t = table[std::min(sector, 5)];
    return {t.r + m, t.g + m, t.b + m};
}

// Dark to light through purple, red and orange: loudness in the spectrogram.
void heat(double v, unsigned char* rgb) {
    static const double stops[5][3] = {{0, 0, 4}, {87, 16, 110}, {188, 55, 84}, {249, 142, 9}, {252, 255, 164}};
    v = std::clamp(v, 0.0, 1.0) * 4;
    const int i = std::min(static_cast<int>(v), 3);
    const double f = v - i;
    for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<unsigned char>(std::lround(stops[i][k] + (stops[i + 1][k] - stops[i][k]) * f));
}

void text(cairo_t* cr, double x, double y, const std::string& s, double alignX = 0.0) {
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s.c_str(), &ext);
    cairo_move_to(cr, x - ext.x_advance * alignX, y);
    cairo_show_text(cr, s.c_str());
}

void font(cairo_t* cr, double size, bool condensed = false, bool bold = false) {
    cairo_select_font_face(cr, condensed ? "DejaVu Sans Condensed" : "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

void fillBand(cairo_t* cr, const TimelineLayout& l, const Band& b, Colour c) {
    setColour(cr, c);
    cairo_rectangle(cr, l.plotLeft, b.top, l.plotRight - l.plotLeft, b.height);
    cairo_fill(cr);
}

void rowLabel(cairo_t* cr, const TimelineLayout& l, double centre, const std::string& s, double size) {
    font(cr, size, true);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    text(cr, l.plotLeft - 6, centre + size * 0.36, s, 1.0);
}

void drawGrid(cairo_t* cr, const TimelineLayout& l) {
    const double top = l.axis.top, bottom = l.bottomAxis.bottom();
    for (const GridLine& g : l.grid) {
        const double shade = g.kind == GridKind::Phrase ? 0.55 : g.kind == GridKind::Bar ? 0.78 : 0.88;
        cairo_set_source_rgb(cr, shade, shade, shade);
        const double x = std::floor(g.x) + 0.5;
        cairo_move_to(cr, x, g.labelled ? top : l.waveform.top);
        cairo_line_to(cr, x, g.labelled ? bottom : l.bottomAxis.top);
        cairo_stroke(cr);
    }
    font(cr, 10);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    for (const GridLine& g : l.grid) {
        if (!g.labelled) continue;
        const std::string label = clockText(g.time, l.labelDecimals);
        text(cr, std::floor(g.x) + 3, l.axis.top + 13, label);
        text(cr, std::floor(g.x) + 3, l.bottomAxis.top + 13, label);
    }
}

void drawWaveform(cairo_t* cr, const TimelineLayout& l, const Soundtrack& sound) {
    const std::vector<WaveColumn> columns = waveformColumns(sound, l);
    // Scaled to the soundtrack's peak, so the strip's height shows its loudness changes.
    float peak = 0.0f;
    for (float s : sound.mono) peak = std::max(peak, std::fabs(s));
    const double centre = l.waveform.top + l.waveform.height / 2;
    const double scale = (l.waveform.height / 2 - 1) / std::max(peak, 1e-4f);
    auto column = [&](int c, double a, double b) {
        const double half = l.waveform.height / 2;
        const double y0 = std::floor(centre - std::clamp(b * scale, -half, half));
        const double y1 = std::ceil(centre - std::clamp(a * scale, -half, half));
        cairo_rectangle(cr, l.plotLeft + c, y0, 1, std::max(1.0, y1 - y0));
    };
    cairo_set_source_rgb(cr, 0.52, 0.64, 0.86);
    for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].high > columns[c].low) column(static_cast<int>(c), columns[c].low, columns[c].high);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.13, 0.27, 0.58);
    for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].rms > 0) column(static_cast<int>(c), -columns[c].rms, columns[c].rms);
    cairo_fill(cr);
}

void drawSpectrogram(cairo_t* cr, const TimelineLayout& l, const Soundtrack& sound) {
    const int width = l.columns(), height = static_cast<int>(l.spectrogram.height);
    if (width <= 0 || height <= 0) return;
    const std::vector<float> bands = spectrogramColumns(sound, l);
    // Colours from the loudest twentieth of a per cent of the picture down by decibelRange, so quiet
    // and loud soundtracks both show their structure.
    std::vector<float> levels;
    for (float m : bands)
        if (m > 0) levels.push_back(m);
    double loudDecibels = -10.0;
    if (!levels.empty()) {
        auto loud = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() * 0.9995);
        std::nth_element(levels.begin(), loud, levels.end());
        loudDecibels = 20.0 * std::log10(std::max(*loud, 1e-9f));
    }
    const double quietDecibels = loudDecibels - decibelRange;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(image);
    unsigned char* pixels = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // Row r covers the bands between its edges on a logarithmic frequency scale.
    auto edgeBand = [&](double r) { return highestHertz * std::pow(lowestHertz / highestHertz, r / height) / bandHertz; };
    for (int r = 0; r < height; ++r) {
        const int lo = std::clamp(static_cast<int>(std::floor(edgeBand(r + 1))), 1, spectrogramBands - 1);
        const int hi = std::clamp(static_cast<int>(std::ceil(edgeBand(r))), lo, spectrogramBands - 1);
        for (int c = 0; c < width; ++c) {
            const float* column = bands.data() + static_cast<size_t>(c) * spectrogramBands;
            const float m = *std::max_element(column + lo, column + hi + 1);
            const double db = 20.0 * std::log10(std::max(m, 1e-9f));
            unsigned char* p = pixels + r * stride + c * 4;
            unsigned char rgb[3];
            heat((db - quietDecibels) / (loudDecibels - quietDecibels), rgb);
            const uint32_t value = (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
            std::copy_n(reinterpret_cast<const unsigned char*>(&value), 4, p);
        }
    }
    cairo_surface_mark_dirty(image);
    cairo_set_source_surface(cr, image, l.plotLeft, l.spectrogram.top);
    cairo_paint(cr);
    cairo_surface_destroy(image);
    // Phrase lines stay visible over it.
    cairo_set_source_rgba(cr, 1, 1, 1, 0.3);
    for (const GridLine& g : l.grid)
        if (g.kind == GridKind::Phrase) {
            cairo_move_to(cr, std::floor(g.x) + 0.5, l.spectrogram.top);
            cairo_line_to(cr, std::floor(g.x) + 0.5, l.spectrogram.bottom());
        }
    cairo_stroke(cr);
    font(cr, 8);
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    text(cr, l.plotLeft - 4, l.spectrogram.top + 8, "22 kHz", 1.0);
    text(cr, l.plotLeft - 4, l.spectrogram.bottom() - 1, "40 Hz", 1.0);
}

void drawMidi(cairo_t* cr, const TimelinePicture& p) {
    const TimelineLayout& l = p.layout;
    for (size_t row = 0; row < l.midiRows.size() && row < p.midiTracks.size(); ++row) {
        const Band& b = l.midiRows[row];
        const size_t track = p.midiTracks[row];
        fillBand(cr, l, b, row % 2 ? Colour{0.93, 0.93, 0.93} : Colour{0.89, 0.89, 0.89});
        cairo_set_source_rgb(cr, 0.62, 0.1, 0.18);
        for (float t : p.midi->times[track]) {
            const double x = l.x(p.midi->start + t);
            if (x < l.plotLeft || x >= l.plotRight) continue;
            cairo_rectangle(cr, std::floor(x), b.top + 1, 1, b.height - 2);
        }
        cairo_fill(cr);
        std::string name = "MIDI " + std::to_string(track);
        if (track < p.midi->names.size() && !p.midi->names[track].empty()) name += " " + p.midi->names[track];
        rowLabel(cr, l, b.top + b.height / 2, name, 9);
    }
}

void drawBars(cairo_t* cr, const TimelinePicture& p) {
    const TimelineLayout& l = p.layout;
    font(cr, 10, true);
    for (const PlacedBar& placed : l.placed) {
        const TimelineBar& bar = p.bars[placed.bar];
        const double x0 = std::floor(placed.x0 + 0.5);
        const double x1 = std::max(x0 + 1, std::floor(placed.x1 + 0.5));
        const double w = x1 - x0, top = placed.band.top, h = placed.band.height;
        const Colour fill = labelColour(bar.label);
        setColour(cr, fill);
        cairo_rectangle(cr, x0, top, w, h);
        cairo_fill(cr);
        if (w >= 3) {
            setColour(cr, {fill.r * 0.6, fill.g * 0.6, fill.b * 0.6});
            cairo_rectangle(cr, x0 + 0.5, top + 0.5, w - 1, h - 1);
            cairo_stroke(cr);
        }
        if (bar.animated) {
            cairo_set_source_rgb(cr, animatedMark[0] / 255.0, animatedMark[1] / 255.0, animatedMark[2] / 255.0);
            cairo_rectangle(cr, x0, top + h - markHeight, w, markHeight);
            cairo_fill(cr);
        }
        if (w >= minLabelledBarPixels && !bar.label.empty()) {
            cairo_save(cr);
            cairo_rectangle(cr, x0 + 2, top + 1, w - 4, h - 1 - markHeight);
            cairo_clip(cr);
            cairo_set_source_rgb(cr, 0.08, 0.08, 0.08);
            text(cr, x0 + 3, top + h / 2 + 2.5, bar.label);
            cairo_restore(cr);
        }
    }
}

void drawLegend(cairo_t* cr, const TimelinePicture& p) {
    const TimelineLayout& l = p.layout;
    const double y = l.legend.top + 15;
    cairo_set_source_rgb(cr, animatedMark[0] / 255.0, animatedMark[1] / 255.0, animatedMark[2] / 255.0);
    cairo_rectangle(cr, l.plotLeft, y - 5, 18, markHeight);
    cairo_fill(cr);
    font(cr, 10);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    text(cr, l.plotLeft + 24, y, "an animator drives the event      " + p.legend);
}

}  // namespace

bool writeTimelinePng(const TimelinePicture& p, const std::string& path, std::string& error) {
    const TimelineLayout& l = p.layout;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, l.width, l.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error = path + ": " + cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);

    fillBand(cr, l, l.waveform, {0.96, 0.97, 0.99});
    fillBand(cr, l, l.spectrogram, {0.12, 0.12, 0.14});
    for (const LayerRow& row : l.layers) {
        fillBand(cr, l, row.band, row.layer % 2 ? Colour{0.925, 0.925, 0.925} : Colour{0.965, 0.965, 0.965});
        const double centre = row.lanes ? row.band.top + 1 + laneHeight / 2 : row.band.top + row.band.height / 2;
        rowLabel(cr, l, centre, "layer " + std::to_string(row.layer), row.lanes ? 10 : 7);
    }
    drawGrid(cr, l);
    cairo_set_source_rgb(cr, 0.72, 0.72, 0.72);  // a line between layers
    for (const LayerRow& row : l.layers) {
        cairo_move_to(cr, 8, row.band.top + 0.5);
        cairo_line_to(cr, l.plotRight, row.band.top + 0.5);
    }
    cairo_stroke(cr);
    rowLabel(cr, l, l.waveform.top + l.waveform.height / 2, "sound", 10);
    rowLabel(cr, l, l.spectrogram.top + l.spectrogram.height / 2, "spectrum", 10);
    if (p.sound) {
        drawWaveform(cr, l, *p.sound);
        drawSpectrogram(cr, l, *p.sound);
    } else {
        font(cr, 11);
        cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
        text(cr, l.plotLeft + 8, l.waveform.top + l.waveform.height / 2 + 4, "no soundtrack");
    }
    if (p.midi) drawMidi(cr, p);
    drawBars(cr, p);

    font(cr, 13, false, true);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    text(cr, 8, l.title.top + 18, p.title);
    drawLegend(cr, p);

    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const bool ok = writePngAtomically(surface, path, error);
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace lamina
