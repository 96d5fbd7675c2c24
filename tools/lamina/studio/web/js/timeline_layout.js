// The timeline's geometry, apart from drawing it: time ↔ x, zoom and scroll, the beat grid,
// and the lanes events take within their layers. Plain functions of plain objects, no DOM.
//
// A view is {start, pxPerSecond, width}: the demo time at x = 0 of the content area, its scale,
// and the area's width in CSS pixels.

export const laneHeight = 16;    // CSS pixels of one lane of events
export const rowGap = 2;         // between two layers
export const minPxPerSecond = 0.5;
export const maxPxPerSecond = 2000;

export function timeToX(view, t) {
    return (t - view.start) * view.pxPerSecond;
}

export function xToTime(view, x) {
    return view.start + x / view.pxPerSecond;
}

export function visibleRange(view) {
    return [view.start, view.start + view.width / view.pxPerSecond];
}

// The whole show in the width, with a little room either side.
export function fitView(width, end) {
    const span = Math.max(1, end);
    const pxPerSecond = clamp(width / (span * 1.02), minPxPerSecond, maxPxPerSecond);
    return clampView({ start: -span * 0.01, pxPerSecond, width }, end);
}

// Scaled by factor, keeping the time under x where it is.
export function zoomAround(view, x, factor, end) {
    const pxPerSecond = clamp(view.pxPerSecond * factor, minPxPerSecond, maxPxPerSecond);
    const t = xToTime(view, x);
    return clampView({ ...view, pxPerSecond, start: t - x / pxPerSecond }, end);
}

export function scrollBy(view, dx, end) {
    return clampView({ ...view, start: view.start + dx / view.pxPerSecond }, end);
}

// Keeps some of the show in sight: the view may pass either end by a fifth of its width.
export function clampView(view, end) {
    const visible = view.width / view.pxPerSecond;
    const margin = visible * 0.2;
    const lowest = -margin;
    const highest = Math.max(lowest, end + margin - visible);
    return { ...view, start: clamp(view.start, lowest, highest) };
}

// The nearest beat at the tempo from the beat origin.
export function snapToBeat(t, tempo, origin) {
    if (!(tempo > 0)) return t;
    const beat = 60 / tempo;
    return origin + Math.round((t - origin) / beat) * beat;
}

// Which beats the grid draws at this scale: every `minor` beats a faint line, every `major`
// a strong one, every `label` a bar number. Steps are 1 beat, a bar, a phrase (16 beats) and
// doublings of a phrase, the finest whose lines stay a few pixels apart.
export function gridSteps(pxPerBeat, beatsPerBar = 4) {
    const steps = [1, beatsPerBar, 16];
    for (let s = 32; s <= 4096; s *= 2) steps.push(s);
    const finest = (minPx) => steps.find((s) => s * pxPerBeat >= minPx) || steps[steps.length - 1];
    const minor = finest(6);
    const major = finest(24) === minor ? steps[Math.min(steps.length - 1, steps.indexOf(minor) + 1)] : finest(24);
    const label = finest(48);
    return { minor, major: Math.max(major, minor), label };
}

// Seconds between two time labels, for labels at least minPx apart.
export function timeLabelStep(pxPerSecond, minPx = 80) {
    const steps = [0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600];
    return steps.find((s) => s * pxPerSecond >= minPx) || steps[steps.length - 1];
}

// Layers 0 to layers-1 as rows, top to bottom; within a layer, events that overlap in time take
// lanes, each in the first lane free at its start. Returns the rows ({layer, y, height,
// lanes}), each event's place by index ({layer, lane, y, height}) and the total height.
export function layoutLanes(events, layers) {
    const rowCount = Math.max(1, layers | 0, ...events.map((e) => (e.layer | 0) + 1));
    const byLayer = Array.from({ length: rowCount }, () => []);
    for (const e of events) byLayer[clamp(e.layer | 0, 0, rowCount - 1)].push(e);
    const places = new Map();
    const rows = [];
    let y = 0;
    for (let layer = 0; layer < rowCount; layer++) {
        const sorted = byLayer[layer].slice().sort((a, b) => a.start - b.start || a.index - b.index);
        const laneEnds = [];
        const laneOf = new Map();
        for (const e of sorted) {
            let lane = laneEnds.findIndex((endTime) => endTime <= e.start + 1e-9);
            if (lane < 0) {
                lane = laneEnds.length;
                laneEnds.push(0);
            }
            laneEnds[lane] = e.start + Math.max(0, e.duration);
            laneOf.set(e.index, lane);
        }
        const lanes = Math.max(1, laneEnds.length);
        const height = lanes * laneHeight;
        rows.push({ layer, y, height, lanes });
        for (const [index, lane] of laneOf) {
            places.set(index, { layer, lane, y: y + lane * laneHeight, height: laneHeight });
        }
        y += height + rowGap;
    }
    return { rows, places, height: y };
}

// A hue for an effect type id, spread so neighbouring ids differ.
export function typeHue(typeId) {
    let h = (typeId | 0) + 0x9e3779b9;
    h = Math.imul(h ^ (h >>> 16), 0x85ebca6b);
    h = Math.imul(h ^ (h >>> 13), 0xc2b2ae35);
    h ^= h >>> 16;
    return (h >>> 0) % 360;
}

// First index in the sorted array whose value is at least x.
export function lowerBound(sorted, x) {
    let lo = 0;
    let hi = sorted.length;
    while (lo < hi) {
        const mid = (lo + hi) >>> 1;
        if (sorted[mid] < x) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

export function clamp(x, lo, hi) {
    return Math.min(hi, Math.max(lo, x));
}
