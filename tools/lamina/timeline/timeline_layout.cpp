#include "timeline/timeline_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace lamina {
namespace {

constexpr double leftMargin = 74.0, rightMargin = 14.0;
constexpr double minLinePixels = 5.0;    // grid lines closer than this are left out
constexpr double minLabelPixels = 50.0;  // time labels at least this far apart
constexpr int layerCount = 16;
// An event that starts this close after another ends shares its lane: start + duration in
// float often lands a rounding step past the next event's start.
constexpr double touchingSeconds = 1e-3;

// The grid of a show with a tempo: lines on beats counted from the origin; every fourth a
// bar, every sixteenth a phrase. Steps of 1, 4, 16, 32, 64 ... beats keep phrases on lines.
void beatGrid(TimelineLayout& out, const TimelineFrame& f) {
    const double beat = 60.0 / f.tempo;
    const double beatPixels = beat * (out.plotRight - out.plotLeft) / (out.to - out.from);
    auto stepFor = [&](double pixels) {
        double step = 1;
        while (step * beatPixels < pixels) step = step < 16 ? step * 4 : step * 2;
        return step;
    };
    const double lineStep = stepFor(minLinePixels);
    // Phrases are labelled; a range too short to hold two of them labels bars or beats.
    double labelStep = std::max(16.0, stepFor(minLabelPixels));
    // Beat numbers of the range's ends, widened by half a pixel so that an end on a beat keeps
    // its line (a MIDI tempo in whole microseconds puts beats a hair off round seconds).
    const double halfPixel = 0.5 / beatPixels;
    const double first = (out.from - f.beatOrigin) / beat - halfPixel, last = (out.to - f.beatOrigin) / beat + halfPixel;
    if (std::floor(last / labelStep) - std::ceil(first / labelStep) < 1) labelStep = stepFor(minLabelPixels);
    // Labels a tenth of a second exact unless every labelled line falls on a whole second (a
    // phrase of 7.5 s labelled "0:07" would name a time it is not at).
    auto whole = [](double seconds) { return std::fabs(seconds - std::round(seconds)) < 1e-3; };
    if (labelStep < 16 || !whole(labelStep * beat) || !whole(f.beatOrigin)) out.labelDecimals = 1;
    for (double n = std::ceil(first / lineStep) * lineStep; n <= last; n += lineStep) {
        GridLine line;
        line.time = f.beatOrigin + n * beat;
        line.x = std::clamp(out.x(line.time), out.plotLeft, out.plotRight);
        line.kind = std::fmod(n, 16) == 0 ? GridKind::Phrase : std::fmod(n, 4) == 0 ? GridKind::Bar : GridKind::Minor;
        line.labelled = std::fmod(n, labelStep) == 0;
        out.grid.push_back(line);
    }
}

// The grid of a show without a tempo: labelled lines every 1, 2, 5, 10, 15, 30 ... seconds,
// with finer unlabelled lines between when there is room.
void secondsGrid(TimelineLayout& out) {
    static const double steps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600, 7200};
    const double pixelsPerSecond = (out.plotRight - out.plotLeft) / (out.to - out.from);
    double labelStep = steps[std::size(steps) - 1];
    for (double s : steps)
        if (s * pixelsPerSecond >= minLabelPixels) {
            labelStep = s;
            break;
        }
    while (labelStep * pixelsPerSecond < minLabelPixels) labelStep *= 2;  // beyond the table
    double lineStep = labelStep;
    for (double s : steps) {
        const double ratio = labelStep / s;
        if (s * pixelsPerSecond >= minLinePixels && std::fabs(ratio - std::round(ratio)) < 1e-9) {
            lineStep = s;
            break;
        }
    }
    if (labelStep < 1) out.labelDecimals = 1;
    const long long perLabel = std::llround(labelStep / lineStep);
    for (long long n = static_cast<long long>(std::ceil(out.from / lineStep - 1e-9));
         n * lineStep <= out.to + 1e-9; ++n) {
        GridLine line;
        line.time = n * lineStep;
        line.x = out.x(line.time);
        line.labelled = n % perLabel == 0;
        line.kind = line.labelled ? GridKind::Phrase : GridKind::Minor;
        out.grid.push_back(line);
    }
}

}  // namespace

std::string clockText(double seconds, int decimals) {
    decimals = std::clamp(decimals, 0, 3);
    // Whole milliseconds first, so that 79.99992 reads as 1:20 and not 1:19; then cut down.
    const double milliseconds = std::round(std::fabs(seconds) * 1000.0);
    if (!(milliseconds < 9e15)) return "?";
    const long long ms = static_cast<long long>(milliseconds), whole = ms / 1000;
    long long fraction = ms % 1000;
    for (int d = decimals; d < 3; ++d) fraction /= 10;
    const char* sign = seconds < 0 && ms > 0 ? "-" : "";
    char text[48];
    if (decimals == 0) std::snprintf(text, sizeof text, "%s%lld:%02lld", sign, whole / 60, whole % 60);
    else std::snprintf(text, sizeof text, "%s%lld:%02lld.%0*lld", sign, whole / 60, whole % 60, decimals, fraction);
    return text;
}

TimelineLayout layoutTimeline(const std::vector<TimelineBar>& bars, const TimelineFrame& frame) {
    TimelineLayout out;
    out.width = std::clamp(frame.width, timelineMinWidth, timelineMaxWidth);
    out.from = frame.from;
    out.to = frame.to > frame.from ? frame.to : frame.from + 1.0;
    out.plotLeft = leftMargin;
    out.plotRight = out.width - rightMargin;

    double y = 0;
    auto band = [&](double height, double gapAfter = 0) {
        Band b{y, height};
        y += height + gapAfter;
        return b;
    };
    out.title = band(26);
    out.axis = band(18, 2);
    out.waveform = band(80, 2);
    out.spectrogram = band(80, 6);
    for (int i = 0; i < frame.midiRows; ++i) out.midiRows.push_back(band(midiRowHeight));
    if (frame.midiRows > 0) y += 6;

    // Lanes per layer, filled in order of start.
    std::vector<size_t> order;
    for (size_t i = 0; i < bars.size(); ++i) {
        const TimelineBar& b = bars[i];
        if (b.layer < 0 || b.layer >= layerCount || !std::isfinite(b.start) || !std::isfinite(b.end)) continue;
        const double end = std::max(b.start, b.end);
        const bool inRange = end > b.start ? end > out.from && b.start < out.to
                                           : b.start >= out.from && b.start <= out.to;
        if (inRange) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return bars[a].layer != bars[b].layer ? bars[a].layer < bars[b].layer : bars[a].start < bars[b].start;
    });
    std::vector<std::vector<double>> laneEnds(layerCount);
    for (size_t i : order) {
        const TimelineBar& b = bars[i];
        std::vector<double>& ends = laneEnds[static_cast<size_t>(b.layer)];
        size_t lane = 0;
        while (lane < ends.size() && ends[lane] > b.start + touchingSeconds) ++lane;
        if (lane == ends.size()) ends.push_back(0);
        ends[lane] = std::max(b.start, b.end);
        PlacedBar p;
        p.bar = i;
        p.lane = static_cast<int>(lane);
        p.x0 = std::max(out.plotLeft, out.x(b.start));
        p.x1 = std::min(out.plotRight, out.x(std::max(b.start, b.end)));
        if (p.x1 - p.x0 < 1) {
            if (p.x0 + 1 <= out.plotRight) p.x1 = p.x0 + 1;
            else p.x0 = p.x1 - 1;
        }
        out.placed.push_back(p);
    }
    for (int layer = 0; layer < layerCount; ++layer) {
        LayerRow row;
        row.layer = layer;
        row.lanes = static_cast<int>(laneEnds[static_cast<size_t>(layer)].size());
        row.band = band(row.lanes ? row.lanes * laneHeight + 2 : emptyRowHeight);
        out.layers.push_back(row);
    }
    for (PlacedBar& p : out.placed) {
        const Band& row = out.layers[static_cast<size_t>(bars[p.bar].layer)].band;
        p.band = {row.top + 1 + p.lane * laneHeight + 1, laneHeight - 2};
    }
    y += 2;
    out.bottomAxis = band(18);
    out.legend = band(22);
    out.height = static_cast<int>(std::ceil(y));

    if (frame.tempo > 0 && std::isfinite(frame.tempo)) beatGrid(out, frame);
    else secondsGrid(out);
    return out;
}

}  // namespace lamina
