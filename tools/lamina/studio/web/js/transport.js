// The transport: buttons for the live commands and the time field, which seeks on Enter and
// shows the current time while it does not have the focus.

import { currentTime, subscribe, getState } from './store.js';
import { formatClock, parseTime } from './timecode.js';

// What each button sends: a command and its fields.
const buttons = {
    'home': ['home'],
    'event-prev': ['event', { direction: -1 }],
    'event-next': ['event', { direction: 1 }],
    'beat-back': ['beats', { count: -1 }],
    'beat-on': ['beats', { count: 1 }],
    'toggle-play': ['toggle-play'],
    'step': ['step'],
    'slower': ['slower'],
    'faster': ['faster'],
    'loop-in': ['loop-in'],
    'loop-out': ['loop-out'],
    'loop-toggle': ['loop-toggle'],
    'hud': ['hud'],
    'reload': ['reload'],
};

export function initTransport(root, send) {
    const timeField = root.querySelector('[data-studio="time"]');
    const play = root.querySelector('[data-cmd="toggle-play"]');
    const loop = root.querySelector('[data-cmd="loop-toggle"]');
    const hud = root.querySelector('[data-cmd="hud"]');
    const speed = root.querySelector('[data-transport="speed"]');
    const barBeat = root.querySelector('[data-transport="barbeat"]');

    root.addEventListener('click', (event) => {
        const button = event.target.closest('button[data-cmd]');
        if (!button) return;
        const entry = buttons[button.dataset.cmd];
        if (!entry) return;
        let [cmd, fields] = entry;
        if (fields && 'count' in fields && event.shiftKey) fields = { count: fields.count * 16 };
        send(cmd, fields);
    });

    timeField.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
            event.preventDefault();
            let time;
            try {
                time = parseTime(timeField.value, getState().show);
            } catch (error) {
                timeField.classList.add('invalid');
                timeField.title = error.message;
                send.notify(error.message, true);
                return;
            }
            timeField.classList.remove('invalid');
            send('seek', { time }).then((reply) => {
                if (reply && reply.ok) timeField.blur();
            });
        } else if (event.key === 'Escape') {
            event.preventDefault();
            timeField.classList.remove('invalid');
            timeField.blur();
        }
    });
    timeField.addEventListener('focus', () => timeField.select());
    timeField.addEventListener('blur', () => {
        timeField.classList.remove('invalid');
        showTime();
    });

    function showTime() {
        if (document.activeElement === timeField) return;
        const state = getState();
        timeField.value = state.status ? formatClock(currentTime()) : '';
    }

    subscribe((state, changed) => {
        if (!changed.has('status') && !changed.has('connection')) return;
        const s = state.status;
        const open = state.connection === 'open';
        for (const button of root.querySelectorAll('button[data-cmd]')) button.disabled = !open;
        timeField.disabled = !open;
        if (!s) return;
        play.textContent = s.paused ? '▶' : '❚❚';
        play.setAttribute('aria-label', s.paused ? 'play' : 'pause');
        play.classList.toggle('playing', !s.paused);
        loop.setAttribute('aria-pressed', String(!!s.loop));
        hud.setAttribute('aria-pressed', String(!!s.hud));
        speed.textContent = `${s.speed}×`;
        root.querySelector('[data-cmd="slower"]').disabled = !open || s.speed <= 0.25;
        root.querySelector('[data-cmd="faster"]').disabled = !open || s.speed >= 4;
        barBeat.textContent = `${s.bar}.${s.beat}`;
        showTime();
    });
}
