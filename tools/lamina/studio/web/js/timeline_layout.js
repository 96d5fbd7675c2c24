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

// --- editing on the timeline ---------------------------------------------------------------

// What a press at x pixels into a bar w pixels wide takes hold of: either end (within a few
// pixels, less on a narrow bar, so its middle stays for moving) or the whole bar.
export function barGrip(x, w, edgePx = 6) {
    const edge = Math.min(edgePx, w / 4);
    if (x <= edge) return 'start';
    if (x >= w - edge) return 'end';
    return 'move';
}

// The times an event takes when its bar is dragged by dt seconds and dLayer layers:
// `move` shifts it whole (the start snapped), `start` moves its start and keeps its end, `end`
// moves its end. snap(t) gives the time a drag lands on (a beat, or t itself with Alt). An end
// never passes the other: the event keeps at least minDuration.
export function draggedEvent(grip, event, dt, dLayer, snap, layers = 16, minDuration = 0.01) {
    const end = event.start + event.duration;
    if (grip === 'move') {
        const start = Math.max(0, snap(event.start + dt));
        const layer = clamp((event.layer | 0) + (dLayer | 0), 0, Math.max(0, layers - 1));
        return { start, duration: event.duration, layer };
    }
    if (grip === 'start') {
        const start = clamp(snap(event.start + dt), 0, end - minDuration);
        return { start, duration: end - start, layer: event.layer };
    }
    const newEnd = Math.max(event.start + minDuration, snap(end + dt));
    return { start: event.start, duration: newEnd - event.start, layer: event.layer };
}

// The edit a drag of the selection comes to: null when nothing moved, one edit-event for a
// single event, one move-events for several (by the dragged one's snapped shift, and whole
// layers, kept within 0..layers-1 for every event moved).
export function dragEdit(grip, dragged, selected, dt, dLayer, snap, layers = 16) {
    const to = draggedEvent(grip, dragged, dt, dLayer, snap, layers);
    const same = (a, b) => Math.abs(a - b) < 1e-6;
    if (grip !== 'move' || selected.length <= 1) {
        const fields = {};
        if (!same(to.start, dragged.start)) fields.start = round6(to.start);
        if (!same(to.duration, dragged.duration)) fields.duration = round6(to.duration);
        if (to.layer !== dragged.layer) fields.layer = to.layer;
        return Object.keys(fields).length ? { cmd: 'edit-event', event: dragged.index, ...fields } : null;
    }
    let by = to.start - dragged.start;
    // No event of the selection before 0.
    const earliest = Math.min(...selected.map((e) => e.start));
    if (earliest + by < 0) by = -earliest;
    let layersBy = to.layer - dragged.layer;
    const low = Math.min(...selected.map((e) => e.layer | 0));
    const high = Math.max(...selected.map((e) => e.layer | 0));
    layersBy = clamp(layersBy, -low, layers - 1 - high);
    if (same(by, 0) && layersBy === 0) return null;
    const edit = { cmd: 'move-events', events: selected.map((e) => e.index), by: round6(by) };
    if (layersBy) edit.layers = layersBy;
    return edit;
}

// The layer whose row holds y (rows as layoutLanes gives them); the nearest at either end.
export function layerAtY(rows, y) {
    if (!rows.length) return 0;
    for (const row of rows) if (y < row.y + row.height + rowGap / 2) return row.layer;
    return rows[rows.length - 1].layer;
}

// The events whose bars meet the box {t0, t1, y0, y1} (times and row-space y, any order).
export function eventsInBox(events, places, box) {
    const [t0, t1] = [Math.min(box.t0, box.t1), Math.max(box.t0, box.t1)];
    const [y0, y1] = [Math.min(box.y0, box.y1), Math.max(box.y0, box.y1)];
    return events.filter((e) => {
        const place = places.get(e.index);
        if (!place) return false;
        return e.start <= t1 && e.start + e.duration >= t0 && place.y <= y1 && place.y + place.height >= y0;
    }).map((e) => e.index);
}

// The marker to jump to from time t: the last one before it (direction -1) or the first after
// it (1); a marker within tolerance of t counts as where one stands. null when there is none.
export function markerFrom(markers, t, direction, tolerance = 1e-3) {
    const times = markers.map((m) => m.time).sort((a, b) => a - b);
    if (direction < 0) {
        for (let i = times.length - 1; i >= 0; i--) if (times[i] < t - tolerance) return times[i];
    } else {
        for (const time of times) if (time > t + tolerance) return time;
    }
    return null;
}

export function round6(x) {
    return Math.round(x * 1e6) / 1e6;
}
