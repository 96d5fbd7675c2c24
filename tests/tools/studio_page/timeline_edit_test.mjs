// The timeline's editing geometry without a browser: which part of a bar a press takes, the
// edit a drag comes to (snapped to beats or free, one event or several, kept inside the show's
// layers and after 0), box selection and the marker a jump goes to.
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';

const layout = await import(pathToFileURL(process.argv[2]).href);

const beat = (t) => layout.snapToBeat(t, 120, 0);  // half-second beats
const free = (t) => t;
const e = (index, start, duration, layer) => ({ index, start, duration, layer });

// [x into the bar, bar width] → grip
for (const [x, w, grip] of [[1, 100, 'start'], [6, 100, 'start'], [7, 100, 'move'], [94, 100, 'end'],
    [50, 100, 'move'], [2, 12, 'start'], [5, 12, 'move'], [11, 12, 'end']]) {
    assert.equal(layout.barGrip(x, w), grip, `barGrip(${x}, ${w})`);
}

// [name, grip, dragged, selection, dt, dLayer, snap, edit]
const a = e(0, 2, 4, 1);
const b = e(1, 3, 1, 5);
const cases = [
    ['a beat later', 'move', a, [a], 0.5, 0, beat, { cmd: 'edit-event', event: 0, start: 2.5 }],
    ['nearly a beat later lands on it', 'move', a, [a], 0.43, 0, beat, { cmd: 'edit-event', event: 0, start: 2.5 }],
    ['too little to reach a beat', 'move', a, [a], 0.2, 0, beat, null],
    ['free with Alt', 'move', a, [a], 0.2, 0, free, { cmd: 'edit-event', event: 0, start: 2.2 }],
    ['to another layer', 'move', a, [a], 0, 2, beat, { cmd: 'edit-event', event: 0, layer: 3 }],
    ['not before 0', 'move', a, [a], -5, 0, beat, { cmd: 'edit-event', event: 0, start: 0 }],
    ['not above layer 15', 'move', a, [a], 0, 30, beat, { cmd: 'edit-event', event: 0, layer: 15 }],
    ['the start keeps the end', 'start', a, [a], 1, 0, beat, { cmd: 'edit-event', event: 0, start: 3, duration: 3 }],
    ['the start stops short of the end', 'start', a, [a], 9, 0, free, { cmd: 'edit-event', event: 0, start: 5.99, duration: 0.01 }],
    ['the end', 'end', a, [a], 1.1, 0, beat, { cmd: 'edit-event', event: 0, duration: 5 }],
    ['an end drag keeps the layer', 'end', a, [a], 1, 3, beat, { cmd: 'edit-event', event: 0, duration: 5 }],
    ['several: one move', 'move', a, [a, b], 1, 0, beat, { cmd: 'move-events', events: [0, 1], by: 1 }],
    ['several and layers', 'move', a, [a, b], 0, 2, beat, { cmd: 'move-events', events: [0, 1], by: 0, layers: 2 }],
    ['several kept within the layers', 'move', a, [a, b], 0, 14, beat, { cmd: 'move-events', events: [0, 1], by: 0, layers: 10 }],
    ['several kept after 0', 'move', b, [a, b], -10, 0, beat, { cmd: 'move-events', events: [0, 1], by: -2 }],
    ['several, nothing moved', 'move', a, [a, b], 0.1, 0, beat, null],
];
for (const [name, grip, dragged, selection, dt, dLayer, snap, expected] of cases) {
    const edit = layout.dragEdit(grip, dragged, selection, dt, dLayer, snap, 16);
    assert.deepEqual(edit, expected, name);
}

// Rows as layoutLanes lays them; a y in a row or its gap names its layer.
const lanes = layout.layoutLanes([e(0, 0, 4, 0), e(1, 1, 4, 0), e(2, 0, 2, 2)], 4);
assert.deepEqual(lanes.rows.map((r) => [r.layer, r.y, r.height]), [[0, 0, 32], [1, 34, 16], [2, 52, 16], [3, 70, 16]]);
for (const [y, layer] of [[-5, 0], [0, 0], [31, 0], [33, 1], [40, 1], [60, 2], [500, 3]]) {
    assert.equal(layout.layerAtY(lanes.rows, y), layer, `layerAtY(${y})`);
}
const shown = [e(0, 0, 4, 0), e(1, 1, 4, 0), e(2, 0, 2, 2)];
assert.deepEqual(layout.eventsInBox(shown, lanes.places, { t0: 4.5, t1: 0.5, y0: 20, y1: 25 }), [1]);
assert.deepEqual(layout.eventsInBox(shown, lanes.places, { t0: 0, t1: 10, y0: 0, y1: 100 }), [0, 1, 2]);
assert.deepEqual(layout.eventsInBox(shown, lanes.places, { t0: 2.5, t1: 3, y0: 0, y1: 100 }), [0, 1]);

const markers = [{ index: 0, name: 'drop', time: 10 }, { index: 1, name: 'intro', time: 2 }, { index: 2, name: 'end', time: 30 }];
for (const [t, direction, expected] of [[5, 1, 10], [5, -1, 2], [10, 1, 30], [10, -1, 2], [10.0004, -1, 2],
    [31, 1, null], [1, -1, null], [0, 1, 2]]) {
    assert.equal(layout.markerFrom(markers, t, direction), expected, `markerFrom(${t}, ${direction})`);
}
console.log('timeline editing geometry: ok');
