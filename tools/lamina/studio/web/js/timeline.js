// The timeline: the ruler with its beat grid and the checkpoints' reach, the soundtrack's
// waveform and spectrogram, the MIDI note-offs, the events in their layers, the loop and the
// playhead. Geometry comes from timeline_layout.js; this module builds the elements, draws
// them when what they show changes, and turns gestures into commands.
//
// Gestures: the wheel zooms around the cursor, Shift+wheel (or a sideways wheel) scrolls, a drag
// on an empty place scrolls; on the ruler a click seeks, a drag scrubs and a Shift+drag sets the
// loop. Times snap to beats unless Alt is held.

import * as layout from './timeline_layout.js';
import { barBeatAt, formatClock, formatRulerLabel } from './timecode.js';
import { currentTime, getState, select, subscribe } from './store.js';
import { initTimelineEdit } from './timeline_edit.js';
import { html, svg, svgNs } from './dom.js';

const rulerHeight = 34;
const midiRowHeight = 7;

// Seeks while scrubbing: one in flight at a time, and the last position asked for is always
// the last one sent.
class LatestSeek {
    constructor(send) {
        this.send = send;
        this.wanted = null;
        this.busy = false;
    }
    request(time) {
        this.wanted = time;
        if (!this.busy) this.pump();
    }
    async pump() {
        this.busy = true;
        while (this.wanted !== null) {
            const time = this.wanted;
            this.wanted = null;
            try {
                await this.send('seek', { time });
            } catch (error) {
                // The connection went; what a reconnect shows is the session's time.
            }
        }
        this.busy = false;
    }
}

export function initTimeline(root, send) {
    // --- elements -----------------------------------------------------------------------------
    const toolbar = html('div', 'tl-toolbar', root);
    html('h2', null, toolbar, 'timeline');
    const cursorReadout = html('span', 'tl-cursor', toolbar, '');
    const hint = html('span', 'tl-hint', toolbar,
        'wheel: zoom · shift+wheel or drag: scroll · ruler: click seeks, drag scrubs, shift+drag loops · alt: no snap');
    hint.setAttribute('aria-hidden', 'true');
    hint.title = 'Wheel: zoom · Shift+wheel or a drag on an empty place: scroll · ruler: a click seeks, a drag ' +
        'scrubs, Shift+drag sets the loop · a bar: click selects, Shift+click adds, drag moves it (or a layer ' +
        'up or down), its ends change start and duration · Shift+drag on an empty place: box select · ' +
        'double-click a layer: a new event · Alt: no snap to beats';
    const zoomReadout = html('span', 'tl-zoom', toolbar, '');
    const fitButton = html('button', 'tl-fit', toolbar, 'fit');
    fitButton.type = 'button';
    fitButton.title = 'The whole show in view';

    const body = html('div', 'tl-body', root);
    const top = html('div', 'tl-top', body);
    const lane = (label, className) => {
        html('div', 'tl-label', top, label);
        return html('div', `tl-lane ${className}`, top);
    };
    const rulerLane = lane('time', 'tl-ruler-lane');
    const ruler = svg('svg', { 'data-studio': 'ruler', class: 'tl-ruler', height: rulerHeight, role: 'slider',
        'aria-label': 'Ruler: click to seek, drag to scrub, Shift+drag to set the loop' }, rulerLane);
    const waveLane = lane('wave', 'tl-wave-lane');
    const wave = html('canvas', 'tl-wave', waveLane);
    const spectroLane = lane('spectrum', 'tl-spectro-lane');
    let spectro = html('img', 'tl-spectro', spectroLane);
    spectro.alt = '';
    spectro.draggable = false;
    const midiLabel = html('div', 'tl-label tl-midi-label', top, 'midi');
    const midiLane = html('div', 'tl-lane tl-midi-lane', top);
    const midi = html('canvas', 'tl-midi', midiLane);

    const layersBox = html('div', 'tl-layers', body);
    const layerLabels = html('div', 'tl-layer-labels', layersBox);
    const eventsLane = html('div', 'tl-events-lane', layersBox);
    const events = svg('svg', { class: 'tl-events' }, eventsLane);
    const defs = svg('defs', {}, events);
    const stripes = svg('pattern', { id: 'tl-stripes', patternUnits: 'userSpaceOnUse', width: 8, height: 8,
        patternTransform: 'rotate(45)' }, defs);
    svg('rect', { width: 3, height: 8, fill: 'rgba(255,255,255,0.22)' }, stripes);
    const eventGrid = svg('g', { class: 'tl-grid' }, events);
    const eventRows = svg('g', { class: 'tl-rows' }, events);

    const overlay = html('div', 'tl-overlay', body);
    const loopShade = html('div', 'tl-loop', overlay);
    const loopDraft = html('div', 'tl-loop tl-loop-draft', overlay);
    loopDraft.hidden = true;
    const playhead = html('div', 'tl-playhead', overlay);
    playhead.dataset.studio = 'playhead';

    // --- what is drawn from -------------------------------------------------------------------
    let view = { start: 0, pxPerSecond: 4, width: 0 };
    let fitted = false;
    let lanes = layout.layoutLanes([], 16);
    let eventElements = new Map();
    let dirty = new Set();
    let frameRequested = false;
    let shown = { checkpointsTo: null, loop: null, active: '' };
    let interacting = false;
    let lastPlayheadX = null;
    let lastPlayheadTime = null;

    const show = () => getState().show;
    const end = () => (show() ? show().end : getState().status ? getState().status.end : 220) || 1;

    function invalidate(...parts) {
        for (const part of parts) dirty.add(part);
        if (!frameRequested) {
            frameRequested = true;
            requestAnimationFrame(draw);
        }
    }

    function setView(next) {
        view = layout.clampView({ ...next, width: view.width }, end());
        invalidate('ruler', 'events', 'wave', 'spectro', 'midi', 'loop');
    }

    function measure() {
        const width = Math.floor(eventsLane.clientWidth);
        if (width <= 0) return;
        const bodyBox = body.getBoundingClientRect();
        const laneBox = eventsLane.getBoundingClientRect();
        overlay.style.left = `${laneBox.left - bodyBox.left}px`;
        overlay.style.width = `${width}px`;
        if (!fitted && show()) {
            view = layout.fitView(width, end());
            fitted = true;
        } else {
            view = layout.clampView({ ...view, width }, end());
        }
        invalidate('ruler', 'events', 'wave', 'spectro', 'midi', 'loop');
    }
    new ResizeObserver(measure).observe(body);

    // --- drawing -------------------------------------------------------------------------------
    function draw() {
        frameRequested = false;
        const parts = dirty;
        dirty = new Set();
        if (view.width <= 0) return;
        if (parts.has('ruler')) drawRuler();
        if (parts.has('events')) drawEvents();
        else if (parts.has('active')) markActive();
        if (parts.has('selection') && !parts.has('events')) editing.decorateEvents(eventElements);
        if (parts.has('wave')) drawWave();
        if (parts.has('spectro')) placeSpectrogram();
        if (parts.has('midi')) drawMidi();
        if (parts.has('loop')) drawLoop();
        zoomReadout.textContent = `${formatZoom(view.pxPerSecond)}`;
    }

    function beatGeometry() {
        const s = show();
        const tempo = s && s.tempo > 0 ? s.tempo : (getState().status && getState().status.tempo) || 120;
        const perBar = s && s.beats_per_bar > 0 ? s.beats_per_bar : 4;
        const origin = s ? s.beat_origin || 0 : 0;
        return { beat: 60 / tempo, perBar, origin, tempo };
    }

    // Calls fn(time, beatNumber) for every `step`-th beat in view.
    function forEachBeat(step, fn) {
        const { beat, origin } = beatGeometry();
        const [from, to] = layout.visibleRange(view);
        const first = Math.ceil((Math.max(from, 0) - origin) / (beat * step) - 1e-9);
        const last = Math.floor((Math.min(to, end()) - origin) / (beat * step) + 1e-9);
        for (let n = Math.max(first, Math.ceil(-origin / (beat * step))); n <= last; n++) fn(origin + n * step * beat, n * step);
    }

    function drawRuler() {
        const width = view.width;
        ruler.setAttribute('width', width);
        ruler.setAttribute('viewBox', `0 0 ${width} ${rulerHeight}`);
        ruler.replaceChildren();
        svg('rect', { class: 'tl-ruler-bg', x: 0, y: 0, width, height: rulerHeight }, ruler);
        const x0 = layout.timeToX(view, 0);
        const x1 = layout.timeToX(view, end());
        svg('rect', { class: 'tl-show-span', x: clampX(x0), y: 0, width: Math.max(0, clampX(x1) - clampX(x0)), height: rulerHeight }, ruler);
        const status = getState().status;
        const reach = status && status.checkpoints ? status.checkpoints.to : 0;
        if (reach > 0) {
            const cx = clampX(layout.timeToX(view, Math.min(reach, end())));
            svg('rect', { class: 'tl-checkpoints', 'data-studio': 'checkpoints', x: clampX(x0), y: rulerHeight - 4,
                width: Math.max(0, cx - clampX(x0)), height: 4 }, ruler)
                .append(titled(`checkpoints to ${formatClock(reach, 1)} s`));
        }
        shown.checkpointsTo = reach;

        const { beat, perBar } = beatGeometry();
        const steps = layout.gridSteps(beat * view.pxPerSecond, perBar);
        const ticks = [];
        forEachBeat(steps.minor, (t, n) => {
            const kind = n % 16 === 0 ? 'phrase' : n % perBar === 0 ? 'bar' : 'beat';
            const major = n % steps.major === 0;
            const h = kind === 'phrase' ? 14 : kind === 'bar' ? 9 : 5;
            const x = Math.round(layout.timeToX(view, t)) + 0.5;
            ticks.push(`M${x} ${rulerHeight - 4}v${-(major ? h : Math.min(h, 5))}`);
            if (n % steps.label === 0) {
                const bar = Math.floor(n / perBar) + 1;
                const beatInBar = n % perBar + 1;
                svg('text', { class: 'tl-bar-label', x: x + 3, y: rulerHeight - 6 }, ruler).textContent =
                    steps.label >= perBar ? String(bar) : `${bar}.${beatInBar}`;
            }
        });
        svg('path', { class: 'tl-ticks', d: ticks.join('') }, ruler);

        const step = layout.timeLabelStep(view.pxPerSecond);
        const [from, to] = layout.visibleRange(view);
        const labels = [];
        for (let n = Math.ceil(Math.max(0, from) / step); n * step <= Math.min(to, end()) + 1e-9; n++) {
            const t = n * step;
            const x = Math.round(layout.timeToX(view, t)) + 0.5;
            labels.push(`M${x} 0v6`);
            svg('text', { class: 'tl-time-label', x: x + 3, y: 10 }, ruler).textContent = formatRulerLabel(t, step);
        }
        svg('path', { class: 'tl-time-ticks', d: labels.join('') }, ruler);
        editing.drawMarkers();
    }

    function drawEvents() {
        const s = show();
        const width = view.width;
        events.setAttribute('width', width);
        events.setAttribute('height', lanes.height);
        eventGrid.replaceChildren();
        eventRows.replaceChildren();
        layerLabels.replaceChildren();
        layerLabels.style.height = `${lanes.height}px`;

        const { beat, perBar } = beatGeometry();
        const steps = layout.gridSteps(beat * view.pxPerSecond, perBar);
        const strong = [];
        const faint = [];
        forEachBeat(Math.max(steps.major, perBar), (t, n) => {
            const x = Math.round(layout.timeToX(view, t)) + 0.5;
            (n % 16 === 0 ? strong : faint).push(`M${x} 0V${lanes.height}`);
        });
        svg('path', { class: 'tl-grid-faint', d: faint.join('') }, eventGrid);
        svg('path', { class: 'tl-grid-strong', d: strong.join('') }, eventGrid);

        const rowGroups = [];
        for (const row of lanes.rows) {
            const g = svg('g', { 'data-layer': row.layer, class: 'tl-row', transform: `translate(0 ${row.y})` }, eventRows);
            svg('rect', { class: row.layer % 2 ? 'tl-row-bg odd' : 'tl-row-bg', x: 0, y: 0, width, height: row.height }, g);
            rowGroups[row.layer] = g;
            const label = html('div', 'tl-layer-label', layerLabels, String(row.layer));
            label.style.top = `${row.y}px`;
            label.style.height = `${row.height}px`;
        }

        eventElements = new Map();
        if (!s) return;
        for (const e of s.events) {
            const place = lanes.places.get(e.index);
            if (!place) continue;
            const effect = s.effects[e.effect] || null;
            const typeId = effect ? effect.type : -1;
            const hue = layout.typeHue(typeId);
            const left = clampX(layout.timeToX(view, e.start));
            const right = clampX(layout.timeToX(view, e.start + e.duration));
            const w = Math.max(0, right - left);
            const g = svg('g', {
                class: 'tl-event', 'data-event': e.index, 'data-type': typeId,
                transform: `translate(${left} ${place.y - lanes.rows[place.layer].y + 1})`,
            }, rowGroups[place.layer]);
            g.append(titled(`${e.name} — ${effect ? effect.type_name || effect.name : 'effect ?'} (${typeId}), ` +
                `${formatClock(e.start, 2)} to ${formatClock(e.start + e.duration, 2)}, layer ${e.layer}` +
                (e.animated ? ', animated' : '')));
            const h = layout.laneHeight - 2;
            svg('rect', { class: 'tl-event-body', width: w, height: h, rx: 2,
                fill: `hsl(${hue} 42% 34%)`, stroke: `hsl(${hue} 55% 58%)` }, g);
            if (e.animated) svg('rect', { class: 'tl-event-stripes', width: w, height: h, rx: 2, fill: 'url(#tl-stripes)' }, g);
            // The name stays readable at the left edge of the view when the event starts before it.
            const inset = Math.max(0, -left);
            const clip = svg('svg', { x: inset, width: Math.max(0, w - inset - 2), height: h, overflow: 'hidden' }, g);
            svg('text', { class: 'tl-event-name', x: 4, y: h - 4 }, clip).textContent = e.name;
            eventElements.set(e.index, g);
        }
        shown.active = '';
        markActive();
        editing.decorateEvents(eventElements);
    }

    function markActive() {
        const status = getState().status;
        const active = status && status.active ? status.active : [];
        const key = active.join(',');
        if (key === shown.active) return;
        shown.active = key;
        const set = new Set(active);
        for (const [index, g] of eventElements) g.classList.toggle('active', set.has(index));
    }

    function sizeCanvas(canvas) {
        const ratio = window.devicePixelRatio || 1;
        const width = Math.max(1, Math.round(view.width * ratio));
        const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
        }
        canvas.style.width = `${view.width}px`;
        const g = canvas.getContext('2d');
        g.setTransform(ratio, 0, 0, ratio, 0, 0);
        g.clearRect(0, 0, view.width, height / ratio);
        return { g, height: height / ratio };
    }

    function drawWave() {
        const { g, height } = sizeCanvas(wave);
        const w = getState().waveform;
        if (!w || !(w.step > 0) || !w.low.length) return;
        const mid = height / 2;
        const scale = height / 2 - 1;
        g.fillStyle = 'hsl(190 45% 55%)';
        const columns = w.low.length;
        for (let x = 0; x < view.width; x++) {
            const a = (layout.xToTime(view, x) - w.start) / w.step;
            const b = (layout.xToTime(view, x + 1) - w.start) / w.step;
            let i0 = Math.floor(a);
            let i1 = Math.max(i0 + 1, Math.ceil(b));
            if (i1 <= 0 || i0 >= columns) continue;
            i0 = Math.max(0, i0);
            i1 = Math.min(columns, i1);
            let lo = 1;
            let hi = -1;
            for (let i = i0; i < i1; i++) {
                if (w.low[i] < lo) lo = w.low[i];
                if (w.high[i] > hi) hi = w.high[i];
            }
            const yTop = mid - Math.min(1, hi) * scale;
            const yBottom = mid - Math.max(-1, lo) * scale;
            g.fillRect(x, yTop, 1, Math.max(1, yBottom - yTop));
        }
    }

    let spectroFor = null;
    let spectroCount = 0;
    function placeSpectrogram() {
        const w = getState().waveform;
        spectro.hidden = !w;
        if (!w) return;
        // A new analysis (another soundtrack) is a new picture.
        if (spectroFor !== w) {
            spectroFor = w;
            spectro.src = `/api/spectrogram.png?analysis=${++spectroCount}`;
        }
        const step = w.spectrogram_step || w.step;
        const columns = spectro.naturalWidth || Math.ceil((w.low.length * w.step) / step);
        spectro.style.left = `${layout.timeToX(view, w.start)}px`;
        spectro.style.width = `${columns * step * view.pxPerSecond}px`;
    }

    function drawMidi() {
        const s = show();
        const tracks = s && s.midi ? s.midi.tracks.slice(0, 16) : [];
        const wantHeight = Math.max(1, tracks.length) * midiRowHeight;
        midiLane.style.height = `${wantHeight}px`;
        midiLabel.style.height = `${wantHeight}px`;
        midiLabel.hidden = midiLane.hidden = tracks.length === 0;
        midi.style.height = `${wantHeight}px`;
        const { g } = sizeCanvas(midi);
        const [from, to] = layout.visibleRange(view);
        tracks.forEach((track, row) => {
            g.fillStyle = `hsl(${(row * 47 + 200) % 360} 55% 62%)`;
            const times = track.times || [];
            for (let i = layout.lowerBound(times, from); i < times.length && times[i] <= to; i++) {
                const x = Math.round(layout.timeToX(view, times[i]));
                g.fillRect(x, row * midiRowHeight + 1, 1, midiRowHeight - 2);
            }
        });
        midiLane.title = tracks.map((t, i) => `${i}: ${t.name}`).join('\n');
    }

    function drawLoop() {
        const status = getState().status;
        const range = status ? status.loop || status.loop_range : null;
        shown.loop = range ? `${range[0]},${range[1]},${!!status.loop}` : null;
        loopShade.hidden = !range;
        if (!range) return;
        placeRange(loopShade, range[0], range[1]);
        loopShade.classList.toggle('off', !status.loop);
    }

    function placeRange(element, a, b) {
        const x0 = clampX(layout.timeToX(view, a));
        const x1 = clampX(layout.timeToX(view, b));
        element.style.left = `${x0}px`;
        element.style.width = `${Math.max(0, x1 - x0)}px`;
    }

    function clampX(x) {
        return layout.clamp(x, -20, view.width + 20);
    }

    // --- the playhead, every animation frame --------------------------------------------------
    function animate() {
        requestAnimationFrame(animate);
        const status = getState().status;
        if (!status || view.width <= 0) {
            playhead.hidden = true;
            return;
        }
        const t = currentTime();
        const x = layout.timeToX(view, t);
        const inView = x >= 0 && x <= view.width;
        // Follow the playhead over the right edge while it plays, unless the user looks elsewhere.
        if (!interacting && !status.paused && lastPlayheadX !== null && lastPlayheadX >= 0 &&
            lastPlayheadX <= view.width && x > view.width && lastPlayheadTime !== null && t > lastPlayheadTime) {
            setView({ ...view, start: t - (view.width / view.pxPerSecond) * 0.05 });
            lastPlayheadX = layout.timeToX(view, t);
            lastPlayheadTime = t;
            return;
        }
        lastPlayheadX = x;
        lastPlayheadTime = t;
        playhead.hidden = !inView;
        if (inView) playhead.style.transform = `translateX(${Math.round(x * 2) / 2}px)`;
    }
    requestAnimationFrame(animate);

    // --- gestures ------------------------------------------------------------------------------
    const seeker = new LatestSeek(send);

    const editing = initTimelineEdit({
        toolbar, eventsLane, events, ruler, rulerHeight, send,
        view: () => view,
        lanes: () => lanes,
        show,
        end,
        beatGeometry,
        invalidate,
        eventElement: (index) => eventElements.get(index) || null,
    });

    function timeAtPointer(event, snap = true) {
        const box = ruler.getBoundingClientRect();
        const t = layout.xToTime(view, event.clientX - box.left);
        const { tempo, origin } = beatGeometry();
        const snapped = snap && !event.altKey ? layout.snapToBeat(t, tempo, origin) : t;
        return layout.clamp(snapped, 0, end());
    }

    ruler.addEventListener('pointerdown', (event) => {
        if (event.button !== 0 || event.target.closest('[data-marker]')) return;
        event.preventDefault();
        ruler.setPointerCapture(event.pointerId);
        interacting = true;
        const settingLoop = event.shiftKey;
        const anchor = timeAtPointer(event);
        let last = anchor;
        if (settingLoop) {
            loopDraft.hidden = false;
            placeRange(loopDraft, anchor, anchor);
        } else {
            seeker.request(anchor);
        }
        const move = (e) => {
            const t = timeAtPointer(e);
            if (t === last) return;
            last = t;
            if (settingLoop) placeRange(loopDraft, Math.min(anchor, t), Math.max(anchor, t));
            else seeker.request(t);
        };
        const up = (e) => {
            ruler.removeEventListener('pointermove', move);
            ruler.removeEventListener('pointerup', up);
            ruler.removeEventListener('pointercancel', up);
            interacting = false;
            if (settingLoop) {
                loopDraft.hidden = true;
                const t = e.type === 'pointerup' ? timeAtPointer(e) : last;
                const [a, b] = [Math.min(anchor, t), Math.max(anchor, t)];
                if (b - a > 1e-3) send('loop', { start: a, end: b });
            }
        };
        ruler.addEventListener('pointermove', move);
        ruler.addEventListener('pointerup', up);
        ruler.addEventListener('pointercancel', up);
    });

    // A drag anywhere else but on an event scrolls the view (and the layers up and down).
    body.addEventListener('pointerdown', (event) => {
        if (event.button !== 0 || ruler.contains(event.target) || event.target.closest('[data-event]')) return;
        if (event.target.closest('.tl-label, .tl-layer-labels')) return;
        event.preventDefault();
        const downX = event.clientX;
        const downY = event.clientY;
        const onEvents = eventsLane.contains(event.target);
        body.setPointerCapture(event.pointerId);
        interacting = true;
        body.classList.add('panning');
        let lastX = event.clientX;
        let lastY = event.clientY;
        const move = (e) => {
            const dx = e.clientX - lastX;
            const dy = e.clientY - lastY;
            lastX = e.clientX;
            lastY = e.clientY;
            if (dx) setView(layout.scrollBy(view, -dx, end()));
            if (dy) layersBox.scrollTop -= dy;
        };
        const up = (e) => {
            body.removeEventListener('pointermove', move);
            body.removeEventListener('pointerup', up);
            body.removeEventListener('pointercancel', up);
            body.classList.remove('panning');
            interacting = false;
            // A click on an empty place of the layers, not a drag: nothing selected.
            if (onEvents && e.type === 'pointerup' && Math.hypot(e.clientX - downX, e.clientY - downY) < 3) select([]);
        };
        body.addEventListener('pointermove', move);
        body.addEventListener('pointerup', up);
        body.addEventListener('pointercancel', up);
    });

    body.addEventListener('wheel', (event) => {
        if (event.target.closest('.tl-layer-labels')) return;  // scrolls the layers
        event.preventDefault();
        const unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? view.width : 1;
        const dx = event.deltaX * unit;
        const dy = event.deltaY * unit;
        if (event.shiftKey || Math.abs(dx) > Math.abs(dy)) {
            setView(layout.scrollBy(view, event.shiftKey && !dx ? dy : dx, end()));
        } else if (dy) {
            const x = event.clientX - eventsLane.getBoundingClientRect().left;
            setView(layout.zoomAround(view, x, Math.exp(-dy * 0.002), end()));
        }
    }, { passive: false });

    body.addEventListener('pointermove', (event) => {
        const box = eventsLane.getBoundingClientRect();
        const x = event.clientX - box.left;
        if (x < 0 || x > view.width) {
            cursorReadout.textContent = '';
            return;
        }
        const t = layout.xToTime(view, x);
        const bb = barBeatAt(t, show());
        cursorReadout.textContent = t < 0 ? '' : `${formatClock(t, 2)} s${bb ? ` · bar ${bb.bar}.${bb.beat}` : ''}`;
    });
    body.addEventListener('pointerleave', () => { cursorReadout.textContent = ''; });

    fitButton.addEventListener('click', () => {
        view = layout.fitView(view.width, end());
        invalidate('ruler', 'events', 'wave', 'spectro', 'midi', 'loop');
    });

    spectro.addEventListener('load', () => invalidate('spectro'));
    spectro.addEventListener('error', () => { spectro.hidden = true; });

    // --- from the store -------------------------------------------------------------------------
    subscribe((state, changed) => {
        if (changed.has('show')) {
            const s = state.show;
            lanes = layout.layoutLanes(s ? s.events : [], s ? s.layers : 16);
            if (!fitted && s && view.width > 0) {
                view = layout.fitView(view.width, end());
                fitted = true;
            }
            invalidate('ruler', 'events', 'midi', 'loop');
        }
        if (changed.has('waveform')) invalidate('wave', 'spectro');
        if (changed.has('status') && state.status) {
            const s = state.status;
            const reach = s.checkpoints ? s.checkpoints.to : 0;
            // The checkpoint band moves often while they are laid: redraw it a pixel at a time.
            if (shown.checkpointsTo === null || Math.abs(layout.timeToX(view, reach) - layout.timeToX(view, shown.checkpointsTo)) >= 1) {
                invalidate('ruler');
            }
            const range = s.loop || s.loop_range;
            const loopKey = range ? `${range[0]},${range[1]},${!!s.loop}` : null;
            if (loopKey !== shown.loop) invalidate('loop');
            if ((s.active || []).join(',') !== shown.active) invalidate('active');
        }
    });
    return editing.actions;
}

function titled(text) {
    const title = document.createElementNS(svgNs, 'title');
    title.textContent = text;
    return title;
}

function formatZoom(pxPerSecond) {
    return pxPerSecond >= 10 ? `${Math.round(pxPerSecond)} px/s` : `${pxPerSecond.toFixed(1)} px/s`;
}
