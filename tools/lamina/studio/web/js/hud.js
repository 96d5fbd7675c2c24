// The HUD's facts beside the viewer, from the latest status: time, bar.beat, tempo, fps, what
// the playhead does, the loop, a seek going on, the active events by name, the spectrum and
// MIDI bars, the last reload and the sync editor.

import { formatClock } from './timecode.js';
import { subscribe } from './store.js';

export function initHud(root) {
    const field = (name) => root.querySelector(`[data-hud="${name}"]`);
    const text = (name, value) => {
        const element = field(name);
        if (element.textContent !== value) element.textContent = value;
    };
    const spectrum = field('spectrum');
    const midi = field('midi');
    let activeKey = '';

    subscribe((state, changed) => {
        const s = state.status;
        if (!s) return;
        if (!changed.has('status') && !changed.has('show')) return;
        text('time', `${formatClock(s.time)} s`);
        text('barbeat', `${s.bar}.${s.beat}`);
        text('tempo', `${round(s.tempo, 2)} bpm`);
        text('fps', Number.isFinite(s.fps) ? s.fps.toFixed(1) : '–');
        text('state', s.seeking ? 'seeking' : s.paused ? 'paused' : 'playing');
        text('speed', `${s.speed}×`);
        const range = s.loop || s.loop_range;
        text('loop', range ? `${formatClock(range[0], 2)} – ${formatClock(range[1], 2)}${s.loop ? '' : ' (off)'}` : 'off');
        const c = s.checkpoints;
        text('checkpoints', c ? `${c.count} to ${formatClock(c.to, 1)} s, ${megabytes(c.bytes)}${c.warm ? ', warm' : ''}` : '–');

        const seeking = field('seeking');
        seeking.hidden = !s.seeking;
        if (s.seeking) {
            text('seeking-text', `seeking ${s.seeking.to.toFixed(1)} s … ${Math.round(s.seeking.done * 100)} %`);
            field('seeking-progress').value = s.seeking.done;
        }

        const events = state.show ? state.show.events : [];
        const key = `${state.show ? state.show.revision : ''}|${(s.active || []).join(',')}`;
        if (key !== activeKey) {
            activeKey = key;
            const list = field('active');
            list.replaceChildren(...(s.active || []).map((index) => {
                const item = document.createElement('li');
                item.textContent = events[index] ? events[index].name : `#${index}`;
                item.dataset.event = String(index);
                return item;
            }));
            if (!list.children.length) {
                const item = document.createElement('li');
                item.className = 'none';
                item.textContent = 'nothing';
                list.append(item);
            }
        }

        drawBars(spectrum, s.bars ? s.bars.spectrum : [], 32, 'spectrum');
        drawBars(midi, s.bars ? s.bars.midi : [], 16, 'midi');

        const reload = field('reload');
        if (s.reload) {
            // The message of a reload that failed is under problems.
            text('reload', s.reload.ok
                ? `reloaded in ${s.reload.ms} ms` + (s.reload.recreated && s.reload.recreated.length ? `, made anew: ${s.reload.recreated.join(', ')}` : '')
                : `reload failed in ${s.reload.ms} ms: the last good show plays`);
            reload.classList.toggle('bad', !s.reload.ok);
        } else {
            text('reload', 'not reloaded yet');
            reload.classList.remove('bad');
        }

        const editor = field('editor');
        editor.hidden = !s.editor;
        if (s.editor) {
            text('editor', `sync editor ${s.editor.address}: ${s.editor.connected ? 'connected' : 'not connected'}`);
            editor.classList.toggle('bad', !s.editor.connected);
        }
    });
}

function drawBars(canvas, values, count, kind) {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(canvas.clientWidth * ratio);
    const height = Math.round(canvas.clientHeight * ratio);
    if (width === 0 || height === 0) return;
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
    }
    const g = canvas.getContext('2d');
    g.clearRect(0, 0, width, height);
    const slot = width / count;
    const gap = Math.max(1, Math.round(slot * 0.2));
    for (let i = 0; i < count; i++) {
        const v = Math.min(1, Math.max(0, Number(values[i]) || 0));
        g.fillStyle = 'rgba(255,255,255,0.06)';
        g.fillRect(Math.round(i * slot), 0, Math.max(1, Math.round(slot) - gap), height);
        if (v <= 0) continue;
        const h = Math.max(1, Math.round(v * height));
        g.fillStyle = kind === 'midi' ? `hsl(${200 + i * 8}, 70%, 60%)` : `hsl(${160 - v * 120}, 70%, 55%)`;
        g.fillRect(Math.round(i * slot), height - h, Math.max(1, Math.round(slot) - gap), h);
    }
}

function round(value, decimals) {
    return Number.isFinite(value) ? String(Math.round(value * 10 ** decimals) / 10 ** decimals) : '–';
}

function megabytes(bytes) {
    return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}
