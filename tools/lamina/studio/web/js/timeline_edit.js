// Editing on the timeline: the selection, bars dragged in time and across layers (either end
// for the start or the duration), box selection, adding, duplicating and deleting events, and
// the markers on the ruler. Every drag ends in one edit (edit-event for one event, move-events
// for several) sent through the edit queue; while it goes on, ghosts show where the bars land.
// Times snap to beats unless Alt is held.
//
// timeline.js owns the drawing and hands this module what it needs through ctx.

import * as layout from './timeline_layout.js';
import { formatClock } from './timecode.js';
import { currentTime, getState, select, selectMarker, subscribe } from './store.js';
import { sendEdit, subscribeEditing } from './edit_queue.js';
import { deleteEvents, duplicateEvent } from './inspector.js';
import { html, svg, svgNs } from './dom.js';

const dragThresholdPx = 3;

// ctx: {toolbar, eventsLane, events (the svg), ruler, rulerHeight, view(), lanes(), show(),
// end(), beatGeometry(), invalidate(...parts), send(cmd, fields)}
export function initTimelineEdit(ctx) {
    const { eventsLane, events, ruler } = ctx;

    // --- toolbar ---------------------------------------------------------------------------------
    const tools = html('span', 'tl-edit-tools', null);
    ctx.toolbar.insertBefore(tools, ctx.toolbar.querySelector('.tl-hint'));
    const button = (text, title, hook) => {
        const b = html('button', null, tools, text);
        b.type = 'button';
        b.title = title;
        b.dataset.edit = hook;
        return b;
    };
    const undoButton = button('undo', 'Undo the studio\'s last edit (Ctrl+Z)', 'undo');
    const redoButton = button('redo', 'Redo (Ctrl+Shift+Z)', 'redo');
    const effectChoice = html('select', 'tl-effect-choice', tools);
    effectChoice.title = 'The effect a new event draws';
    effectChoice.dataset.edit = 'effect';
    const addButton = button('+ event', 'A new event of the chosen effect at the playhead, a bar long (or double-click a layer)', 'add-event');
    const markerButton = button('+ marker', 'A marker at the playhead (Shift+PgUp / Shift+PgDn jump between markers)', 'add-marker');
    const markerBox = html('span', 'tl-marker-edit', tools);
    markerBox.hidden = true;
    const markerName = html('input', null, markerBox);
    markerName.type = 'text';
    markerName.spellcheck = false;
    markerName.dataset.edit = 'marker-name';
    markerName.title = 'The marker\'s name (Enter renames)';
    const markerDelete = html('button', 'danger', markerBox, '×');
    markerDelete.type = 'button';
    markerDelete.title = 'Delete the marker';
    markerDelete.dataset.edit = 'delete-marker';
    const selectionReadout = html('span', 'tl-selection', tools, '');

    // The steps the session holds (the TOML's edits and the track keys' in one history), as
    // the last edit's reply or the status counted them.
    const showSteps = (undo, redo) => {
        if (!Number.isInteger(undo)) return;
        undoButton.disabled = undo === 0;
        redoButton.disabled = !Number.isInteger(redo) || redo === 0;
        undoButton.title = `Undo the studio's last edit (Ctrl+Z): ${undo} held`;
        redoButton.title = `Redo (Ctrl+Shift+Z): ${redo || 0} held`;
    };
    subscribeEditing((queue) => {
        const reply = queue.lastReply;
        if (reply) showSteps(reply.undo, reply.redo);
    });
    subscribe((state, changed) => {
        if (changed.has('status') && state.status) showSteps(state.status.undo_steps, state.status.redo_steps);
    });
    undoButton.addEventListener('click', () => actions.undo());
    redoButton.addEventListener('click', () => actions.redo());
    addButton.addEventListener('click', () => {
        const { beat, perBar, tempo, origin } = ctx.beatGeometry();
        const start = Math.max(0, layout.snapToBeat(currentTime(), tempo, origin));
        const selected = selectedEvents();
        addEvent(start, beat * perBar, selected.length ? selected[selected.length - 1].layer : 0);
    });
    markerButton.addEventListener('click', () => {
        const { tempo, origin } = ctx.beatGeometry();
        const markers = (ctx.show() && ctx.show().markers) || [];
        const time = layout.round6(Math.max(0, layout.snapToBeat(currentTime(), tempo, origin)));
        sendEdit({ cmd: 'add-marker', name: `marker ${markers.length + 1}`, time });
    });
    const renameMarker = () => {
        const index = getState().markerSelection;
        const marker = markerAt(index);
        if (!marker || markerName.value.trim() === '' || markerName.value === marker.name) return;
        sendEdit({ cmd: 'edit-marker', marker: index, name: markerName.value.trim() });
    };
    markerName.addEventListener('change', renameMarker);
    markerName.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') markerName.blur();
        if (event.key === 'Escape') {
            const marker = markerAt(getState().markerSelection);
            markerName.value = marker ? marker.name : '';
            markerName.blur();
        }
    });
    markerDelete.addEventListener('click', () => actions.deleteMarker());

    async function addEvent(start, duration, layer) {
        const effect = Number(effectChoice.value);
        if (!Number.isInteger(effect) || effect < 0) {
            ctx.send.notify && ctx.send.notify('the show has no effect to add an event of', true);
            return;
        }
        await sendEdit({ cmd: 'add-event', effect, start: layout.round6(start), duration: layout.round6(duration), layer });
    }

    function fillEffects() {
        const s = ctx.show();
        const list = s ? s.effects : [];
        const key = JSON.stringify(list.map((e) => e.name));
        if (effectChoice.dataset.key === key) return;
        effectChoice.dataset.key = key;
        const previous = effectChoice.value;
        effectChoice.replaceChildren(...list.map((e, i) => {
            const option = document.createElement('option');
            option.value = String(i);
            option.textContent = `${e.name}${e.type_name ? ` (${e.type_name})` : ''}`;
            return option;
        }));
        if (previous && Number(previous) < list.length) effectChoice.value = previous;
        addButton.disabled = list.length === 0;
    }

    function markerAt(index) {
        const s = ctx.show();
        return s && s.markers && index !== null ? s.markers.find((m) => m.index === index) || null : null;
    }

    function selectedEvents() {
        const s = ctx.show();
        if (!s) return [];
        const byIndex = new Map(s.events.map((e) => [e.index, e]));
        return getState().selection.map((i) => byIndex.get(i)).filter(Boolean);
    }

    function snapper(altKey) {
        const { tempo, origin } = ctx.beatGeometry();
        return altKey ? (t) => t : (t) => layout.snapToBeat(t, tempo, origin);
    }

    // --- drawing hooks (called by timeline.js) --------------------------------------------------
    function decorateEvents(elements) {
        const selected = new Set(getState().selection);
        for (const [index, g] of elements) g.classList.toggle('selected', selected.has(index));
    }

    function drawMarkers() {
        const s = ctx.show();
        const markers = s && s.markers ? s.markers : [];
        const view = ctx.view();
        const chosen = getState().markerSelection;
        for (const marker of markers) {
            const x = Math.round(layout.timeToX(view, marker.time)) + 0.5;
            if (x < -200 || x > view.width + 20) continue;
            const g = svg('g', { class: 'tl-marker', 'data-marker': marker.index, transform: `translate(${x} 0)` }, ruler);
            if (marker.index === chosen) g.classList.add('selected');
            const title = document.createElementNS(svgNs, 'title');
            title.textContent = `${marker.name} — ${formatClock(marker.time, 2)} s (drag to move, double-click to rename)`;
            g.append(title);
            svg('path', { class: 'tl-marker-line', d: `M0 12V${ctx.rulerHeight}` }, g);
            svg('path', { class: 'tl-marker-flag', d: 'M0 12h6l-2 4 2 4H0z' }, g);
            const name = svg('text', { class: 'tl-marker-name', x: 8, y: 20 }, g);
            name.textContent = marker.name;
            // The flag, its name and the line take the pointer anywhere in their box, not only
            // on the strokes and glyphs.
            const hit = svg('rect', { class: 'tl-marker-hit', x: -3, y: 10, width: 14 + name.getComputedTextLength(),
                                      height: ctx.rulerHeight - 10 });
            g.insertBefore(hit, g.firstChild.nextSibling);
        }
    }

    // --- dragging bars --------------------------------------------------------------------------
    const ghosts = svg('g', { class: 'tl-ghosts' });
    const boxRect = svg('rect', { class: 'tl-box' });

    function svgPoint(event) {
        const box = events.getBoundingClientRect();
        return { x: event.clientX - box.left, y: event.clientY - box.top };
    }

    function gripOf(g, event) {
        const bodyRect = g.querySelector('.tl-event-body').getBoundingClientRect();
        return layout.barGrip(event.clientX - bodyRect.left, bodyRect.width);
    }

    eventsLane.addEventListener('pointermove', (event) => {
        if (dragging) return;
        const g = event.target.closest && event.target.closest('[data-event]');
        if (!g) return;
        const grip = gripOf(g, event);
        g.style.cursor = grip === 'move' ? 'grab' : 'ew-resize';
    });

    let dragging = false;

    eventsLane.addEventListener('pointerdown', (event) => {
        if (event.button !== 0) return;
        const g = event.target.closest && event.target.closest('[data-event]');
        if (!g) {
            if (event.shiftKey) boxSelect(event);
            else if (secondPress(event)) addEventAt(event);
            return;
        }
        event.preventDefault();
        event.stopPropagation();
        const index = Number(g.dataset.event);
        const current = getState().selection;
        if (event.shiftKey) {
            select(current.includes(index) ? current.filter((i) => i !== index) : [...current, index]);
            return;
        }
        // Pressing a bar of the selection drags the selection; another bar becomes it.
        if (!current.includes(index)) select([index]);
        else select([...current.filter((i) => i !== index), index]);
        const s = ctx.show();
        const dragged = s && s.events.find((e) => e.index === index);
        if (!dragged) return;
        const grip = gripOf(g, event);
        const group = grip === 'move' ? selectedEvents() : [dragged];
        const start = svgPoint(event);
        const lanes = ctx.lanes();
        const startLayer = layout.layerAtY(lanes.rows, start.y);
        eventsLane.setPointerCapture(event.pointerId);
        let moved = false;
        let edit = null;
        dragging = true;
        const compute = (e) => {
            const p = svgPoint(e);
            const view = ctx.view();
            const dt = (p.x - start.x) / view.pxPerSecond;
            const dLayer = grip === 'move' ? layout.layerAtY(ctx.lanes().rows, p.y) - startLayer : 0;
            const layers = Math.max(16, ctx.lanes().rows.length);
            edit = layout.dragEdit(grip, dragged, group, dt, dLayer, snapper(e.altKey), layers);
            drawGhosts(grip, dragged, group, edit);
        };
        const move = (e) => {
            const p = svgPoint(e);
            if (!moved && Math.hypot(p.x - start.x, p.y - start.y) < dragThresholdPx) return;
            if (!moved) {
                moved = true;
                for (const member of group) ctx.eventElement(member.index)?.classList.add('dragging');
            }
            compute(e);
        };
        // Escape during the drag: the bars stay where they were.
        const escape = (e) => {
            if (e.key !== 'Escape') return;
            e.preventDefault();
            e.stopPropagation();
            up({ type: 'pointercancel' });
            if (eventsLane.hasPointerCapture(event.pointerId)) eventsLane.releasePointerCapture(event.pointerId);
        };
        window.addEventListener('keydown', escape, true);
        const up = (e) => {
            window.removeEventListener('keydown', escape, true);
            eventsLane.removeEventListener('pointermove', move);
            eventsLane.removeEventListener('pointerup', up);
            eventsLane.removeEventListener('pointercancel', up);
            if (!dragging) return;
            dragging = false;
            if (moved && e.type === 'pointerup') compute(e);
            ghosts.replaceChildren();
            ghosts.remove();
            for (const member of group) ctx.eventElement(member.index)?.classList.remove('dragging');
            selectionReadout.textContent = '';
            if (moved && e.type === 'pointerup' && edit) sendEdit(edit);
        };
        eventsLane.addEventListener('pointermove', move);
        eventsLane.addEventListener('pointerup', up);
        eventsLane.addEventListener('pointercancel', up);
    }, true);

    // Where the bars land: one ghost per event moved, on the row of its new layer.
    function drawGhosts(grip, dragged, group, edit) {
        ghosts.replaceChildren();
        if (!ghosts.isConnected) events.append(ghosts);
        const view = ctx.view();
        const lanes = ctx.lanes();
        const by = edit && edit.cmd === 'move-events' ? edit.by : null;
        const layersBy = edit && edit.cmd === 'move-events' ? edit.layers || 0 : 0;
        for (const member of group) {
            let to;
            if (!edit) to = member;
            else if (edit.cmd === 'edit-event') to = { ...member, ...edit };
            else to = { start: member.start + by, duration: member.duration, layer: member.layer + layersBy };
            const row = lanes.rows.find((r) => r.layer === to.layer);
            const place = lanes.places.get(member.index);
            const y = row ? row.y + (to.layer === member.layer && place ? place.y - row.y : 0) : 0;
            const x0 = layout.timeToX(view, to.start);
            const x1 = layout.timeToX(view, to.start + to.duration);
            svg('rect', { class: 'tl-ghost', x: x0, y: y + 1, width: Math.max(1, x1 - x0), height: layout.laneHeight - 2, rx: 2 }, ghosts);
        }
        const to = !edit ? dragged : edit.cmd === 'edit-event' ? { ...dragged, ...edit } : { ...dragged, start: dragged.start + by };
        selectionReadout.textContent = grip === 'end'
            ? `duration ${formatClock(to.duration, 2)} s`
            : `start ${formatClock(to.start, 2)} s${to.layer !== undefined ? ` · layer ${to.layer}` : ''}`;
    }

    // Shift and a drag on an empty place: the events the box meets join the selection.
    function boxSelect(event) {
        event.preventDefault();
        event.stopPropagation();
        const start = svgPoint(event);
        const before = getState().selection;
        eventsLane.setPointerCapture(event.pointerId);
        events.append(boxRect);
        const area = (p) => {
            const view = ctx.view();
            return { t0: layout.xToTime(view, start.x), t1: layout.xToTime(view, p.x), y0: start.y, y1: p.y };
        };
        const move = (e) => {
            const p = svgPoint(e);
            boxRect.setAttribute('x', Math.min(start.x, p.x));
            boxRect.setAttribute('y', Math.min(start.y, p.y));
            boxRect.setAttribute('width', Math.abs(p.x - start.x));
            boxRect.setAttribute('height', Math.abs(p.y - start.y));
        };
        const up = (e) => {
            eventsLane.removeEventListener('pointermove', move);
            eventsLane.removeEventListener('pointerup', up);
            eventsLane.removeEventListener('pointercancel', up);
            boxRect.remove();
            if (e.type !== 'pointerup') return;
            const s = ctx.show();
            if (!s) return;
            const inside = layout.eventsInBox(s.events, ctx.lanes().places, area(svgPoint(e)));
            select([...before.filter((i) => !inside.includes(i)), ...inside]);
        };
        eventsLane.addEventListener('pointermove', move);
        eventsLane.addEventListener('pointerup', up);
        eventsLane.addEventListener('pointercancel', up);
    }

    // A double press on an empty place of a layer: a new event there, a bar long. (The drag
    // that scrolls takes the pointer on a press, so the browser's dblclick does not come.)
    let lastPress = null;
    function secondPress(event) {
        const now = performance.now();
        const second = lastPress && now - lastPress.at < 400 &&
            Math.hypot(event.clientX - lastPress.x, event.clientY - lastPress.y) < 5;
        lastPress = second ? null : { at: now, x: event.clientX, y: event.clientY };
        return second;
    }
    function addEventAt(event) {
        event.preventDefault();
        event.stopPropagation();
        const p = svgPoint(event);
        const view = ctx.view();
        const { beat, perBar } = ctx.beatGeometry();
        const start = Math.max(0, snapper(event.altKey)(layout.xToTime(view, p.x)));
        addEvent(start, beat * perBar, layout.layerAtY(ctx.lanes().rows, p.y));
    }

    // --- markers on the ruler -----------------------------------------------------------------
    ruler.addEventListener('pointerdown', (event) => {
        const g = event.target.closest && event.target.closest('[data-marker]');
        if (!g || event.button !== 0) return;
        event.preventDefault();
        event.stopPropagation();
        const index = Number(g.dataset.marker);
        const marker = markerAt(index);
        if (!marker) return;
        selectMarker(index);
        ruler.setPointerCapture(event.pointerId);
        const box = ruler.getBoundingClientRect();
        const x0 = event.clientX;
        let moved = false;
        let time = marker.time;
        const move = (e) => {
            if (!moved && Math.abs(e.clientX - x0) < dragThresholdPx) return;
            moved = true;
            const view = ctx.view();
            time = layout.clamp(snapper(e.altKey)(layout.xToTime(view, e.clientX - box.left)), 0, ctx.end());
            g.setAttribute('transform', `translate(${Math.round(layout.timeToX(view, time)) + 0.5} 0)`);
        };
        const up = (e) => {
            ruler.removeEventListener('pointermove', move);
            ruler.removeEventListener('pointerup', up);
            ruler.removeEventListener('pointercancel', up);
            if (e.type !== 'pointerup') return;
            if (!moved) ctx.send('seek', { time: marker.time });
            else if (Math.abs(time - marker.time) > 1e-6) sendEdit({ cmd: 'edit-marker', marker: index, time: layout.round6(time) });
            else ctx.invalidate('ruler');
        };
        ruler.addEventListener('pointermove', move);
        ruler.addEventListener('pointerup', up);
        ruler.addEventListener('pointercancel', up);
    }, true);
    ruler.addEventListener('dblclick', (event) => {
        const g = event.target.closest && event.target.closest('[data-marker]');
        if (!g) return;
        selectMarker(Number(g.dataset.marker));
        markerName.focus();
        markerName.select();
    });

    // --- the actions keys and buttons share ---------------------------------------------------
    const actions = {
        undo: () => sendEdit({ cmd: 'undo' }),
        redo: () => sendEdit({ cmd: 'redo' }),
        deleteSelection: () => {
            const chosen = getState().markerSelection;
            if (chosen !== null && markerAt(chosen) && !getState().selection.length) return actions.deleteMarker();
            const selected = getState().selection;
            return selected.length ? deleteEvents(selected) : null;
        },
        duplicateSelection: () => {
            const selected = selectedEvents();
            return selected.length ? duplicateEvent(selected[selected.length - 1]) : null;
        },
        deleteMarker: async () => {
            const chosen = getState().markerSelection;
            if (chosen === null || !markerAt(chosen)) return null;
            const reply = await sendEdit({ cmd: 'delete-marker', marker: chosen });
            if (reply.ok) selectMarker(null);
            return reply;
        },
        // The previous or next marker from the playhead; false when there is none that way.
    };

    subscribe((state, changed) => {
        if (changed.has('show')) fillEffects();
        if (changed.has('selection')) {
            ctx.invalidate('selection');
            const n = state.selection.length;
            selectionReadout.textContent = n > 1 ? `${n} events selected · drag one to move them all` : '';
        }
        if (changed.has('markerSelection') || changed.has('show')) {
            const marker = markerAt(state.markerSelection);
            if (state.markerSelection !== null && !marker && state.show) selectMarker(null);
            markerBox.hidden = !marker;
            if (marker && document.activeElement !== markerName) markerName.value = marker.name;
            if (changed.has('markerSelection')) ctx.invalidate('ruler');
        }
    });

    return { decorateEvents, drawMarkers, actions };
}
