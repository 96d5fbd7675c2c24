// The curves of the selected event's animators, as the session computes them (/api/curves/N,
// the values the player gives the parameter over the event's span), a lane each. An animator
// with curve keys shows them as points: drag one to another time and value, double-click a
// lane to add one, right-click a point (or select it and press Delete) to remove it. Each
// change is one edit-curve of the animator's whole key list, sent through the edit queue.

import { getState, select, subscribe } from './store.js';
import { html } from './dom.js';

const laneHeight = 90;
const colours = ['#e0a23a', '#6fb3e0', '#9fd36f', '#e07aa8', '#c9a0ff', '#6fe0c8'];

// The edit queue sends TOML edits with the text's hash; loaded at the first edit.
let queue = null;
let queueLoad = null;
function loadQueue() {
    if (!queueLoad) queueLoad = import('./edit_queue.js').then((module) => { queue = module; }, () => { queue = null; });
    return queueLoad;
}

// A key list split as the player reads it: keys at times from 0 on, which the view edits,
// and from the first negative time on the keys that end the list, kept as they are.
export function splitKeys(keys) {
    const end = keys.findIndex(([time]) => time < 0);
    return end < 0 ? [keys.slice(), []] : [keys.slice(0, end), keys.slice(end)];
}

const roundTime = (t) => Math.round(t * 1000) / 1000;
const roundValue = (v) => Number(v.toPrecision(4));

// The event the inspector shows: the last one selected.
function selectedEvent() {
    const selection = getState().selection || [];
    return selection.length ? selection[selection.length - 1] : null;
}

export function initCurves(root, send) {
    const head = html('div', 'dock-head', root);
    html('h2', null, head, 'curves');
    const choose = html('select', 'cv-event', head);
    choose.setAttribute('aria-label', 'The event whose animators are shown');
    const info = html('span', 'dock-info', head);
    html('span', 'dock-help', head, 'drag a key · double-click adds · right-click or Delete removes');
    const empty = html('p', 'empty', root, 'Select an event driven by animators.');
    const lanes = html('div', 'cv-lanes', root);

    let curves = null;      // /api/curves/N
    let asked = null;       // the event and revision asked for
    let selectedKey = null; // {animator, index}
    let drag = null;
    const views = [];

    function fillChoices() {
        const show = getState().show;
        const selected = selectedEvent();
        const events = show ? show.events.filter((e) => e.animated || e.index === selected) : [];
        choose.replaceChildren(html('option', null, null, '— event —'));
        choose.firstChild.value = '';
        for (const e of events) {
            const option = html('option', null, choose, `${e.index}: ${e.name}`);
            option.value = String(e.index);
        }
        choose.value = selected === null ? '' : String(selected);
    }
    choose.addEventListener('change', () => select(choose.value === '' ? [] : [Number(choose.value)]));

    // Not while a key is dragged: the lanes would be built anew under the pointer. The drag's
    // end asks again.
    async function refresh() {
        if (drag) return;
        const state = getState();
        const event = selectedEvent();
        // Track keys feed the animators that read a track: their edits move the curves too.
        const key = `${event}/${state.show ? state.show.revision : ''}/${state.status ? state.status.tracks_revision : ''}`;
        if (key === asked) return;
        asked = key;
        if (event === null) {
            curves = null;
            draw();
            return;
        }
        try {
            const answer = await fetch(`/api/curves/${event}`, { credentials: 'same-origin', cache: 'no-store' });
            if (asked !== key) return;
            const read = answer.ok ? await answer.json() : null;
            if (drag) {
                asked = null;  // read again when the drag ends
                return;
            }
            curves = read;
        } catch (error) {
            curves = null;
        }
        draw();
    }

    function draw() {
        lanes.replaceChildren();
        views.length = 0;
        const list = curves ? curves.animators : [];
        empty.hidden = list.length > 0;
        info.textContent = curves ? `${list.length} animator${list.length === 1 ? '' : 's'} · ` +
            `${curves.duration} s from ${curves.start} s, a value every ${curves.step} s` : '';
        list.forEach((animator, place) => {
            const lane = html('div', 'cv-lane', lanes);
            lane.dataset.animator = animator.index;
            const label = html('div', 'cv-label', lane);
            html('span', 'cv-swatch', label).style.background = colours[place % colours.length];
            html('span', null, label, `animator ${animator.index} · ${animator.param}`);
            if (animator.curve) html('span', 'cv-mode', label, `curve mode ${animator.curve.mode} · edge ${animator.curve.edge}`);
            const canvas = html('canvas', 'cv-canvas', lane);
            canvas.style.height = `${laneHeight}px`;
            const view = { animator, canvas, colour: colours[place % colours.length], keys: null };
            if (animator.curve) view.keys = splitKeys(animator.curve.keys);
            views.push(view);
            attach(view);
        });
        for (const view of views) drawLane(view);
    }

    function geometry(view) {
        const width = view.canvas.clientWidth, height = view.canvas.clientHeight;
        const duration = Math.max(curves.duration, 1e-3);
        let lo = Infinity, hi = -Infinity;
        for (const v of view.animator.values) if (v !== null) lo = Math.min(lo, v), hi = Math.max(hi, v);
        if (view.keys) for (const [t, v] of view.keys[0]) lo = Math.min(lo, v), hi = Math.max(hi, v);
        if (!Number.isFinite(lo)) lo = 0, hi = 1;
        if (hi - lo < 1e-6) lo -= 0.5, hi += 0.5;
        const pad = (hi - lo) * 0.1;
        lo -= pad;
        hi += pad;
        const left = 44, right = 10, top = 6, bottom = 16;
        return {
            width, height, lo, hi, left, top, bottom,
            x: (t) => left + (t / duration) * (width - left - right),
            y: (v) => top + (1 - (v - lo) / (hi - lo)) * (height - top - bottom),
            time: (x) => ((x - left) / (width - left - right)) * duration,
            value: (y) => lo + (1 - (y - top) / (height - top - bottom)) * (hi - lo),
        };
    }

    function drawLane(view) {
        const { canvas, animator } = view;
        const ratio = window.devicePixelRatio || 1;
        const width = canvas.clientWidth, height = canvas.clientHeight;
        if (!width || !height) return;
        canvas.width = Math.round(width * ratio);
        canvas.height = Math.round(height * ratio);
        const g = canvas.getContext('2d');
        g.setTransform(ratio, 0, 0, ratio, 0, 0);
        g.clearRect(0, 0, width, height);
        const geo = geometry(view);
        g.font = '10px ui-monospace, monospace';
        g.fillStyle = '#7d8791';
        g.strokeStyle = '#2a2f36';
        g.lineWidth = 1;
        const seconds = Math.max(curves.duration, 1e-3);
        const tick = [0.1, 0.25, 0.5, 1, 2, 5, 10, 30, 60].find((s) => seconds / s <= 12) || 120;
        for (let t = 0; t <= seconds + 1e-9; t += tick) {
            const x = Math.round(geo.x(t)) + 0.5;
            g.beginPath();
            g.moveTo(x, geo.top);
            g.lineTo(x, height - geo.bottom);
            g.stroke();
            if (x < width - 24) g.fillText(`${Number(t.toFixed(2))}`, x + 2, height - 4);
        }
        const decimals = Math.min(6, Math.max(0, 2 - Math.floor(Math.log10(geo.hi - geo.lo))));
        for (const v of [geo.lo, (geo.lo + geo.hi) / 2, geo.hi])
            g.fillText(String(Number(v.toFixed(decimals))), 2, geo.y(v) + 3);
        // The values the player gives the parameter.
        g.strokeStyle = view.colour;
        g.lineWidth = 1.5;
        g.beginPath();
        let pen = false;
        animator.values.forEach((v, i) => {
            if (v === null) {
                pen = false;
                return;
            }
            const x = geo.x(i * curves.step), y = geo.y(v);
            if (pen) g.lineTo(x, y);
            else g.moveTo(x, y);
            pen = true;
        });
        g.stroke();
        if (!view.keys) return;
        // The keys, joined in order by a faint line (the curve through them is the one above).
        const keys = view.keys[0];
        g.strokeStyle = 'rgba(255, 255, 255, 0.18)';
        g.setLineDash([3, 3]);
        g.beginPath();
        keys.forEach(([t, v], i) => (i ? g.lineTo(geo.x(t), geo.y(v)) : g.moveTo(geo.x(t), geo.y(v))));
        g.stroke();
        g.setLineDash([]);
        keys.forEach(([t, v], i) => {
            const chosen = selectedKey && selectedKey.animator === animator.index && selectedKey.index === i;
            g.fillStyle = chosen ? '#ffffff' : '#f3d9a6';
            g.strokeStyle = view.colour;
            g.lineWidth = 2;
            g.beginPath();
            g.arc(geo.x(t), geo.y(v), chosen ? 5 : 4, 0, Math.PI * 2);
            g.fill();
            g.stroke();
        });
    }

    function keyNear(view, geo, x, y) {
        let best = -1, bestDistance = 9;
        view.keys[0].forEach(([t, v], i) => {
            const d = Math.hypot(geo.x(t) - x, geo.y(v) - y);
            if (d < bestDistance) best = i, bestDistance = d;
        });
        return best;
    }

    // The animator's keys as its table holds them: those shown, by time, then the end marks.
    async function sendKeys(view, gesture) {
        const [shown, end] = view.keys;
        const keys = [...shown].sort((a, b) => a[0] - b[0]).concat(end);
        const message = { cmd: 'edit-curve', animator: view.animator.index, keys };
        await loadQueue();
        let reply;
        if (queue && queue.sendEdit) {
            reply = await queue.sendEdit(message, gesture ? { gesture } : {});
        } else {
            const { cmd, ...fields } = message;
            const show = getState().show;
            reply = await send(cmd, { ...fields, hash: show ? show.source_hash : undefined });
        }
        return reply;
    }

    function attach(view) {
        const { canvas } = view;
        const point = (event) => {
            const rect = canvas.getBoundingClientRect();
            return [event.clientX - rect.left, event.clientY - rect.top];
        };
        canvas.addEventListener('pointerdown', (event) => {
            if (!view.keys || event.button !== 0) return;
            const geo = geometry(view);
            const [x, y] = point(event);
            const index = keyNear(view, geo, x, y);
            if (index < 0) return;
            event.preventDefault();
            canvas.setPointerCapture(event.pointerId);
            selectedKey = { animator: view.animator.index, index };
            root.focus();
            drag = { view, index, geo, moved: false, gesture: `curve-${view.animator.index}-${Date.now()}` };
            drawLane(view);
        });
        canvas.addEventListener('pointermove', (event) => {
            if (!drag || drag.view !== view) return;
            const [x, y] = point(event);
            const time = Math.min(Math.max(roundTime(drag.geo.time(x)), 0), curves.duration);
            view.keys[0][drag.index] = [time, roundValue(drag.geo.value(y))];
            drag.moved = true;
            drawLane(view);
            // Sent as it moves only through the queue, which throttles a gesture's edits.
            if (queue && queue.sendEdit) sendKeys(view, drag.gesture);
        });
        const end = () => {
            if (!drag || drag.view !== view) return;
            const done = drag;
            drag = null;
            if (!done.moved) return;
            sendKeys(view, done.gesture).then(() => {
                if (queue && queue.endGesture) queue.endGesture(done.gesture);
                refresh();
            });
        };
        canvas.addEventListener('pointerup', end);
        canvas.addEventListener('pointercancel', end);
        canvas.addEventListener('dblclick', (event) => {
            if (!view.keys && !view.animator.curve) return;
            const geo = geometry(view);
            const [x, y] = point(event);
            const time = Math.min(Math.max(roundTime(geo.time(x)), 0), curves.duration);
            view.keys[0].push([time, roundValue(geo.value(y))]);
            view.keys[0].sort((a, b) => a[0] - b[0]);
            drawLane(view);
            sendKeys(view);
        });
        canvas.addEventListener('contextmenu', (event) => {
            if (!view.keys) return;
            const geo = geometry(view);
            const [x, y] = point(event);
            const index = keyNear(view, geo, x, y);
            if (index < 0) return;
            event.preventDefault();
            removeKey(view, index);
        });
    }

    function removeKey(view, index) {
        view.keys[0].splice(index, 1);
        selectedKey = null;
        drawLane(view);
        sendKeys(view);
    }

    root.tabIndex = -1;
    root.addEventListener('keydown', (event) => {
        if (!selectedKey || (event.key !== 'Delete' && event.key !== 'Backspace')) return;
        const view = views.find((v) => v.animator.index === selectedKey.animator);
        if (!view || !view.keys) return;
        event.preventDefault();
        event.stopPropagation();
        removeKey(view, selectedKey.index);
    });

    subscribe((state, changed) => {
        if (changed.has('show') || changed.has('selection')) {
            fillChoices();
            refresh();
        } else if (changed.has('status')) {
            refresh();  // asks again only when the tracks' revision moved
        }
    });
    new ResizeObserver(() => {
        if (!drag) for (const view of views) drawLane(view);
    }).observe(lanes);
}
