// Where everything of the timeline picture goes, in pixels, without drawing anything: the
// strips for the soundtrack and the MIDI notes, a row per layer with its events packed into
// lanes, and the beat and phrase grid. The drawing (timeline_picture.h) only follows it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lamina {

// One event as the picture shows it. Times are seconds of demo time.
struct TimelineBar {
    double start = 0.0;
    double end = 0.0;
    int layer = 0;          // 0 to 15; other layers are not shown
    std::string label;      // the effect's name, or its type's name
    bool animated = false;  // an animator drives one of its parameters
};

struct TimelineFrame {
    double from = 0.0, to = 1.0;  // the time range shown, seconds; to > from
    int width = 1600;             // pixels
    double tempo = 0.0;           // beats per minute; 0: a grid of seconds only
    double beatOrigin = 0.0;      // demo time of beat 0
    int midiRows = 0;             // rows for MIDI tracks
};

// A horizontal strip of the picture: top edge and height in pixels.
struct Band {
    double top = 0.0, height = 0.0;
    double bottom() const { return top + height; }
};

struct PlacedBar {
    size_t bar = 0;   // index into the bars laid out
    int lane = 0;     // within its layer's row, from the top
    double x0 = 0.0, x1 = 0.0;  // at least 1 pixel apart; clipped to the plot
    Band band;
};

struct LayerRow {
    int layer = 0;
    int lanes = 0;  // 0 for a layer with no event in range: a thin row
    Band band;
};

// Minor: a beat (or a fraction of the seconds step); Bar: four beats; Phrase: sixteen beats
// (or the seconds step). Only labelled lines carry a time label.
enum class GridKind { Minor, Bar, Phrase };

struct GridLine {
    double time = 0.0;
    double x = 0.0;
    GridKind kind = GridKind::Minor;
    bool labelled = false;
};

struct TimelineLayout {
    int width = 0, height = 0;
    double from = 0.0, to = 1.0;
    double plotLeft = 0.0, plotRight = 0.0;  // x of from and of to
    Band title, axis, waveform, spectrogram, bottomAxis, legend;
    std::vector<Band> midiRows;
    std::vector<LayerRow> layers;  // layers 0 to 15, top to bottom
    std::vector<PlacedBar> placed;
    std::vector<GridLine> grid;
    int labelDecimals = 0;  // digits after the seconds in grid labels: 1 when labels fall within a second

    double x(double time) const { return plotLeft + (time - from) / (to - from) * (plotRight - plotLeft); }
    double time(double x) const { return from + (x - plotLeft) / (plotRight - plotLeft) * (to - from); }
    // The plot spans whole pixel columns plotLeft .. plotRight - 1.
    int columns() const { return static_cast<int>(plotRight - plotLeft); }
};

constexpr int timelineMinWidth = 400, timelineMaxWidth = 20000;
constexpr double laneHeight = 17.0, emptyRowHeight = 7.0, midiRowHeight = 11.0;

// Bars that overlap on a layer go into separate lanes: each into the first lane whose last bar
// ended at or before its start (or less than a millisecond after), in order of start. Bars outside from..to are left out.
// frame.width is clamped to timelineMinWidth..timelineMaxWidth.
TimelineLayout layoutTimeline(const std::vector<TimelineBar>& bars, const TimelineFrame& frame);

// "m:ss" for a time in seconds, with decimals (0 to 3) digits after the seconds ("m:ss.s"):
// rounded to the millisecond, then down; negative times with a minus.
std::string clockText(double seconds, int decimals = 0);

}  // namespace lamina
