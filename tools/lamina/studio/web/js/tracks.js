// The sync tracks: a tracker grid (a row per line at the show's rows per beat, a column per
// track, as a sync editor shows them) and the cursor's track as a curve. Keys typed, deleted,
// re-interpolated or moved here go to the session as track commands, which writes the
// track's file and plays the new keys at once; the grid draws what /api/tracks says, asked
// again whenever the status's tracks_revision moves.
//
// Grid keys (while it has the focus): arrows move the cursor (PgUp/PgDn a bar), a digit, '-'
// or '.' starts typing a value, Enter edits the key under the cursor, Delete or Backspace
// removes it, I cycles its interpolation (step, linear, smooth, ramp), Alt+↑/↓ moves it a
// row. On the curve a key is dragged to another row and value, a double-click adds one.

import { currentTime, getState, subscribe } from './store.js';
import { html } from './dom.js';

const rowHeight = 18;
const interpolations = ['step', 'linear', 'smooth', 'ramp'];
const interpolationMarks = { step: '', linear: '/', smooth: '~', ramp: '^' };

// A key's value as a tracker shows it: up to three decimals, no trailing zeros.
export function formatValue(value) {
    if (!Number.isFinite(value)) return '?';
    const text = value.toFixed(3).replace(/\.?0+$/, '');
    return text === '-0' ? '0' : text;
}

// The track's value at a row (fractions allowed), as the players interpolate it.
export function valueAt(keys, row) {
    if (keys.length === 0) return 0;
    if (!(row >= keys[0].row)) return keys[0].value;
    const last = keys[keys.length - 1];
    if (row >= last.row) return last.value;
    let i = 0;
    while (i + 1 < keys.length && keys[i + 1].row <= Math.floor(row)) i++;
    const a = keys[i], b = keys[i + 1];
    let t = (row - a.row) / (b.row - a.row);
    if (a.interp === 'step') return a.value;
    if (a.interp === 'smooth') t = t * t * (3 - 2 * t);
    else if (a.interp === 'ramp') t = t * t;
    return a.value + (b.value - a.value) * t;
}

export function initTracks(root, send) {
    const head = html('div', 'dock-head', root);
    html('h2', null, head, 'sync tracks');
    const info = html('span', 'dock-info', head);
    const help = html('span', 'dock-help', head,
        'type a value · Enter edit · Del delete · I interpolation · Alt+↑↓ move · drag keys on the curve');
    help.title = 'Keys of the grid while it has the focus';
    const body = html('div', 'tk-body', root);
    const grid = html('div', 'tk-grid', body);
    grid.tabIndex = 0;
    grid.setAttribute('aria-label', 'Sync tracks, a row per line');
    const header = html('div', 'tk-header', grid);
    const rowsBox = html('div', 'tk-rows', grid);
    const editor = html('input', 'tk-editor');
    editor.type = 'text';
    editor.spellcheck = false;
    editor.hidden = true;
    const curveBox = html('div', 'tk-curve', body);
    const curveTitle = html('div', 'tk-curve-title', curveBox);
    const canvas = html('canvas', 'tk-canvas', curveBox);
    canvas.dataset.studio = 'track-curve';
    const empty = html('p', 'empty', root,
        'No sync tracks in this show: an effect of type "sync-tracks" with lines such as ' +
        '"Track=camera:zoom" in its text, and an event that plays it, gives tracks to key here.');

    let data = null;           // /api/tracks
    let wantedRevision = null;
    let fetching = null;
    const cursor = { track: 0, row: 0 };
    let editing = null;        // {track, row} while the editor is open
    let drag = null;           // a key dragged on the curve
    let lastPlayRow = null;

    async function refresh() {
        if (fetching) {
            fetching.again = true;
            return;
        }
        fetching = { again: false };
        try {
            const answer = await fetch('/api/tracks', { credentials: 'same-origin', cache: 'no-store' });
            if (answer.ok) {
                data = await answer.json();
                drawAll();
            }
        } catch (error) {
            // The connection's state says what happened; the next status asks again.
        } finally {
            const again = fetching.again;
            fetching = null;
            if (again) refresh();
        }
    }

    const tracks = () => (data ? data.tracks : []);
    const track = () => tracks()[cursor.track] || null;
    const keyAt = (t, row) => (t ? t.keys.find((k) => k.row === row) || null : null);
    const rowTime = (row) => data.row_origin + row * data.row_seconds;
    const timeRow = (time) => Math.floor((time - data.row_origin) / data.row_seconds + 1e-9);

    function rowCount() {
        const state = getState();
        let rows = state.show ? timeRow(state.show.end) + 1 : 0;
        for (const t of tracks()) for (const k of t.keys) rows = Math.max(rows, k.row + 1);
        return Math.max(rows, cursor.row + 1, 1);
    }

    // The edit shows at once (the next key pressed acts on it) and is read back from the
    // session when it is answered; a refusal is read back too, undoing it here.
    function command(cmd, fields) {
        applyHere(cmd, fields);
        return send(cmd, fields).then((reply) => {
            refresh();
            return reply;
        });
    }

    function applyHere(cmd, fields) {
        const t = tracks().find((candidate) => candidate.name === fields.track);
        if (!t || data.editor) return;
        const at = t.keys.findIndex((k) => k.row === fields.row);
        const old = at >= 0 ? t.keys[at] : null;
        let keys = t.keys.filter((k) => k.row !== fields.row);
        if (cmd === 'track-set-key') {
            keys.push({ row: fields.row, value: fields.value, interp: fields.interp || (old ? old.interp : 'step') });
        } else if (cmd === 'track-move-key') {
            if (!old) return;
            keys = keys.filter((k) => k.row !== fields.to_row);
            keys.push({ ...old, row: fields.to_row, value: fields.value !== undefined ? fields.value : old.value });
        } else if (!old) {
            return;
        }
        t.keys = keys.sort((a, b) => a.row - b.row);
        drawAll();
    }

    function drawAll() {
        const list = tracks();
        empty.hidden = list.length > 0;
        body.hidden = list.length === 0;
        help.hidden = list.length === 0;
        if (!data) return;
        cursor.track = Math.min(cursor.track, Math.max(0, list.length - 1));
        info.textContent = list.length === 0 ? '' : `${data.rows_per_beat} rows a beat` +
            (data.editor ? ' · a sync editor is connected: edit keys there' : '');
        info.classList.toggle('bad', Boolean(data.editor));
        root.classList.toggle('locked', Boolean(data.editor));
        header.replaceChildren(html('span', 'tk-rowno', null, 'row'));
        list.forEach((t, i) => {
            const name = html('span', 'tk-name', header, t.name);
            name.title = `${t.name}\n${t.file}`;
            name.classList.toggle('current', i === cursor.track);
            name.addEventListener('click', () => moveCursor(i, cursor.row, false));
        });
        rowsBox.style.height = `${rowCount() * rowHeight}px`;
        // Rows are placed absolutely: the grid is as wide as its columns, plus a scroll bar.
        grid.style.width = `${44 + 96 * list.length + 18}px`;
        drawRows();
        drawCurve();
    }

    // Only the rows in sight are built; the box has the height of them all.
    function drawRows() {
        if (!data) return;
        const list = tracks();
        const top = Math.max(0, grid.scrollTop - header.offsetHeight);
        const first = Math.max(0, Math.floor(top / rowHeight) - 4);
        const last = Math.min(rowCount() - 1, first + Math.ceil(grid.clientHeight / rowHeight) + 8);
        const playRow = timeRow(currentTime());
        const perBeat = Math.max(1, Math.round(data.rows_per_beat));
        const beatsPerBar = (getState().show && getState().show.beats_per_bar) || 4;
        // The key at or before each shown row, per track, for the interpolation bars.
        const before = list.map((t) => {
            let k = -1;
            while (k + 1 < t.keys.length && t.keys[k + 1].row <= first) k++;
            return k;
        });
        const fragment = document.createDocumentFragment();
        for (let row = first; row <= last; row++) {
            const line = html('div', 'tk-row', fragment);
            line.style.top = `${row * rowHeight}px`;
            line.dataset.row = row;
            if (row % (perBeat * beatsPerBar) === 0) line.classList.add('bar');
            else if (row % perBeat === 0) line.classList.add('beat');
            if (row === playRow) line.classList.add('playing');
            html('span', 'tk-rowno', line, String(row).padStart(4, '0'));
            list.forEach((t, i) => {
                while (before[i] + 1 < t.keys.length && t.keys[before[i] + 1].row <= row) before[i]++;
                const prior = before[i] >= 0 ? t.keys[before[i]] : null;
                const key = prior && prior.row === row ? prior : null;
                const cell = html('span', 'tk-cell', line);
                cell.dataset.track = t.name;
                cell.dataset.row = row;
                if (key) {
                    cell.classList.add('key', key.interp);
                    cell.textContent = formatValue(key.value);
                    cell.dataset.value = key.value;
                    cell.dataset.interp = key.interp;
                } else {
                    cell.textContent = '·';
                    const next = t.keys[before[i] + 1];
                    if (prior && next && prior.interp !== 'step') cell.classList.add('between', prior.interp);
                }
                if (i === cursor.track && row === cursor.row) cell.classList.add('cursor');
            });
        }
        rowsBox.replaceChildren(fragment);
        if (editing) placeEditor();
    }

    function scrollToRow(row) {
        const y = row * rowHeight;
        const view = grid.clientHeight - header.offsetHeight;
        if (y < grid.scrollTop) grid.scrollTop = y;
        else if (y + rowHeight > grid.scrollTop + view) grid.scrollTop = y + rowHeight - view;
    }

    // The cursor moves, and the session shows its row, as a sync editor's cursor does.
    function moveCursor(trackIndex, row, seek = true) {
        cursor.track = Math.max(0, Math.min(tracks().length - 1, trackIndex));
        cursor.row = Math.max(0, row);
        scrollToRow(cursor.row);
        drawAll();
        const state = getState();
        if (seek && data && state.show) {
            const time = Math.min(Math.max(rowTime(cursor.row), 0), state.show.end);
            send('seek', { time });
        }
    }

    function openEditor(text) {
        const t = track();
        if (!t) return;
        editing = { track: t.name, row: cursor.row };
        const key = keyAt(t, cursor.row);
        editor.value = text !== '' ? text : key ? formatValue(key.value) : '';
        editor.hidden = false;
        placeEditor();
        editor.focus();
        if (text === '') editor.select();
        else editor.setSelectionRange(editor.value.length, editor.value.length);
    }

    // Over the cursor's cell, outside the rows, which are built anew while a value is typed.
    function placeEditor() {
        if (editor.parentNode !== grid) grid.append(editor);
        editor.style.top = `${header.offsetHeight + editing.row * rowHeight}px`;
        editor.style.left = `${44 + cursor.track * 96}px`;
    }

    function closeEditor(commit) {
        if (!editing) return;
        const target = editing;
        editing = null;
        const text = editor.value.trim();
        editor.hidden = true;
        editor.remove();
        grid.focus();
        if (!commit || text === '') {
            drawRows();
            return;
        }
        const value = Number(text);
        if (!Number.isFinite(value)) {
            send.notify(`"${text}" is not a number`, true);
            drawRows();
            return;
        }
        command('track-set-key', { track: target.track, row: target.row, value });
        moveCursor(cursor.track, cursor.row + 1, false);
    }

    editor.addEventListener('keydown', (event) => {
        event.stopPropagation();
        if (event.key === 'Enter') closeEditor(true);
        else if (event.key === 'Escape') closeEditor(false);
    });
    editor.addEventListener('blur', () => closeEditor(true));

    grid.addEventListener('keydown', (event) => {
        if (event.target !== grid || !data) return;
        const t = track();
        const perBar = Math.max(1, Math.round(data.rows_per_beat)) * 4;
        const key = keyAt(t, cursor.row);
        let handled = true;
        if (event.altKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
            const to = cursor.row + (event.key === 'ArrowUp' ? -1 : 1);
            if (key && to >= 0) {
                command('track-move-key', { track: t.name, row: cursor.row, to_row: to });
                moveCursor(cursor.track, to, false);
            }
        } else if (event.ctrlKey || event.metaKey || event.altKey) {
            handled = false;
        } else if (event.key === 'ArrowUp') moveCursor(cursor.track, cursor.row - (event.shiftKey ? perBar : 1));
        else if (event.key === 'ArrowDown') moveCursor(cursor.track, cursor.row + (event.shiftKey ? perBar : 1));
        else if (event.key === 'ArrowLeft') moveCursor(cursor.track - 1, cursor.row, false);
        else if (event.key === 'ArrowRight') moveCursor(cursor.track + 1, cursor.row, false);
        else if (event.key === 'PageUp') moveCursor(cursor.track, cursor.row - perBar);
        else if (event.key === 'PageDown') moveCursor(cursor.track, cursor.row + perBar);
        else if (event.key === 'Enter') openEditor('');
        else if (event.key === 'Delete' || event.key === 'Backspace') {
            if (key) command('track-delete-key', { track: t.name, row: cursor.row });
        } else if (event.key === 'i' || event.key === 'I') {
            if (key) {
                const interp = interpolations[(interpolations.indexOf(key.interp) + 1) % interpolations.length];
                command('track-set-key', { track: t.name, row: key.row, value: key.value, interp });
            }
        } else if (/^[0-9.\-]$/.test(event.key)) openEditor(event.key);
        else handled = false;
        if (handled) {
            event.preventDefault();
            event.stopPropagation();
        }
    });
    grid.addEventListener('scroll', () => drawRows());
    // The rows are built anew as the cursor moves: their events are the box's.
    rowsBox.addEventListener('mousedown', (event) => {
        const cell = event.target instanceof Element ? event.target.closest('.tk-cell') : null;
        if (!cell) return;
        event.preventDefault();
        grid.focus();
        const index = tracks().findIndex((t) => t.name === cell.dataset.track);
        const row = Number(cell.dataset.row);
        if (index !== cursor.track || row !== cursor.row) moveCursor(index, row, true);
    });
    rowsBox.addEventListener('dblclick', (event) => {
        if (event.target instanceof Element && event.target.closest('.tk-cell')) openEditor('');
    });

    // --- the curve of the cursor's track ---
    function curveGeometry() {
        const t = track();
        const width = canvas.clientWidth, height = canvas.clientHeight;
        const perBeat = Math.max(1, Math.round(data.rows_per_beat));
        let lastRow = Math.max(perBeat * 16, cursor.row + perBeat * 4);
        let lo = Infinity, hi = -Infinity;
        for (const k of t.keys) {
            lastRow = Math.max(lastRow, k.row + perBeat * 4);
            lo = Math.min(lo, k.value);
            hi = Math.max(hi, k.value);
        }
        if (!Number.isFinite(lo)) lo = 0, hi = 1;
        if (hi - lo < 1e-6) lo -= 0.5, hi += 0.5;
        const pad = (hi - lo) * 0.12;
        lo -= pad;
        hi += pad;
        const left = 40, right = 8, top = 8, bottom = 18;
        return {
            width, height, lo, hi, lastRow, left, top,
            x: (row) => left + (row / lastRow) * (width - left - right),
            y: (value) => top + (1 - (value - lo) / (hi - lo)) * (height - top - bottom),
            row: (x) => Math.round(((x - left) / (width - left - right)) * lastRow),
            value: (y) => lo + (1 - (y - top) / (height - top - bottom)) * (hi - lo),
        };
    }

    function drawCurve() {
        const t = track();
        const ratio = window.devicePixelRatio || 1;
        const width = canvas.clientWidth, height = canvas.clientHeight;
        if (width === 0 || height === 0) return;
        canvas.width = Math.round(width * ratio);
        canvas.height = Math.round(height * ratio);
        const g = canvas.getContext('2d');
        g.setTransform(ratio, 0, 0, ratio, 0, 0);
        g.clearRect(0, 0, width, height);
        curveTitle.textContent = t ? `${t.name} — ${t.keys.length} key${t.keys.length === 1 ? '' : 's'} · ${t.file}` : '';
        if (!t || !data) return;
        const geo = curveGeometry();
        const keys = drag ? drag.keys : t.keys;
        g.font = '10px ui-monospace, monospace';
        g.fillStyle = '#7d8791';
        g.strokeStyle = '#2a2f36';
        g.lineWidth = 1;
        const perBeat = Math.max(1, Math.round(data.rows_per_beat));
        const barRows = perBeat * 4;
        const labelEvery = barRows * Math.max(1, Math.ceil((geo.lastRow / barRows) / 12));
        for (let row = 0; row <= geo.lastRow; row += barRows) {
            const x = Math.round(geo.x(row)) + 0.5;
            g.beginPath();
            g.moveTo(x, geo.top);
            g.lineTo(x, height - 18);
            g.stroke();
            if (row % labelEvery === 0 && x < width - 30) g.fillText(String(row), x + 2, height - 6);
        }
        for (const v of [geo.lo, (geo.lo + geo.hi) / 2, geo.hi]) g.fillText(formatValue(v), 2, geo.y(v) + 3);
        // The curve, a point per pixel.
        g.strokeStyle = '#e0a23a';
        g.lineWidth = 1.5;
        g.beginPath();
        for (let x = geo.left; x <= width - 8; x++) {
            const row = ((x - geo.left) / (width - geo.left - 8)) * geo.lastRow;
            const y = geo.y(valueAt(keys, row));
            if (x === geo.left) g.moveTo(x, y);
            else g.lineTo(x, y);
        }
        g.stroke();
        // The cursor's row and the playhead.
        g.fillStyle = 'rgba(224, 162, 58, 0.15)';
        g.fillRect(geo.x(cursor.row) - 1, geo.top, 2, height - 18 - geo.top);
        if (data) {
            g.strokeStyle = '#ffd36b';
            g.lineWidth = 1;
            const px = Math.round(geo.x((currentTime() - data.row_origin) / data.row_seconds)) + 0.5;
            g.beginPath();
            g.moveTo(px, geo.top);
            g.lineTo(px, height - 18);
            g.stroke();
        }
        // Where each key is drawn and the width of a row, for tools and tests.
        canvas.dataset.keys = JSON.stringify(keys.map((k) => [k.row, Math.round(geo.x(k.row)), Math.round(geo.y(k.value))]));
        canvas.dataset.rowWidth = String(geo.x(1) - geo.x(0));
        for (const k of keys) {
            g.fillStyle = drag && k === drag.key ? '#ffffff' : '#f3d9a6';
            g.beginPath();
            g.arc(geo.x(k.row), geo.y(k.value), 4, 0, Math.PI * 2);
            g.fill();
        }
    }

    function keyNear(geo, keys, x, y) {
        let best = null, bestDistance = 8;
        for (const k of keys) {
            const d = Math.hypot(geo.x(k.row) - x, geo.y(k.value) - y);
            if (d < bestDistance) best = k, bestDistance = d;
        }
        return best;
    }

    canvas.addEventListener('pointerdown', (event) => {
        const t = track();
        if (!t || !data || event.button !== 0) return;
        const geo = curveGeometry();
        const rect = canvas.getBoundingClientRect();
        const key = keyNear(geo, t.keys, event.clientX - rect.left, event.clientY - rect.top);
        if (!key) return;
        event.preventDefault();
        canvas.setPointerCapture(event.pointerId);
        const copy = { ...key };
        drag = { track: t.name, from: key.row, key: copy, geo, keys: t.keys.filter((k) => k !== key).concat([copy]) };
        cursor.row = key.row;
    });
    canvas.addEventListener('pointermove', (event) => {
        if (!drag) return;
        const rect = canvas.getBoundingClientRect();
        drag.key.row = Math.max(0, drag.geo.row(event.clientX - rect.left));
        drag.key.value = Number(drag.geo.value(event.clientY - rect.top).toPrecision(4));
        drag.keys.sort((a, b) => a.row - b.row);
        drawCurve();
    });
    const endDrag = () => {
        if (!drag) return;
        const done = drag;
        drag = null;
        const original = keyAt(tracks().find((t) => t.name === done.track), done.from);
        if (!original || original.row !== done.key.row || original.value !== done.key.value) {
            command('track-move-key', { track: done.track, row: done.from, to_row: done.key.row, value: done.key.value });
            cursor.row = done.key.row;
        }
        drawAll();
    };
    canvas.addEventListener('pointerup', endDrag);
    canvas.addEventListener('pointercancel', endDrag);
    canvas.addEventListener('dblclick', (event) => {
        const t = track();
        if (!t || !data) return;
        const geo = curveGeometry();
        const rect = canvas.getBoundingClientRect();
        const row = Math.max(0, geo.row(event.clientX - rect.left));
        const value = Number(geo.value(event.clientY - rect.top).toPrecision(4));
        const prior = [...t.keys].reverse().find((k) => k.row <= row);
        command('track-set-key', { track: t.name, row, value, interp: prior ? prior.interp : 'linear' });
        cursor.row = row;
    });

    subscribe((state, changed) => {
        if (changed.has('connection') && state.connection === 'open') refresh();
        if (changed.has('show') && state.show) refresh();
        if (changed.has('status') && state.status) {
            const revision = state.status.tracks_revision;
            if (revision !== undefined && revision !== wantedRevision) {
                wantedRevision = revision;
                if (data === null || data.tracks_revision !== revision) refresh();
            }
            // The playing row follows the session; the grid scrolls with it while it plays.
            if (data) {
                const row = timeRow(currentTime());
                if (row !== lastPlayRow) {
                    lastPlayRow = row;
                    if (!state.status.paused && !editing && root.offsetParent !== null) scrollToRow(Math.max(0, row));
                    drawRows();
                    drawCurve();
                }
            }
        }
    });
    new ResizeObserver(() => {
        drawRows();
        drawCurve();
    }).observe(root);
}
