// The soundtrack in this tab, through WebAudio, off until the user turns it on (browsers start
// audio only after a gesture). It follows the session: the file position is
// sound.position + (time − sound.start), played at the session's speed, started again after
// every seek, pause or play, change of speed or loop, and when the playhead wraps in the loop;
// silent while paused, while seeking and before sound.start.

import { currentTime, getState, subscribe } from './store.js';

const driftLimit = 0.08;  // seconds between where the sound is and where it should be

export function initSound(button, notify) {
    let context = null;
    let buffer = null;
    let bufferKey = null;
    let loading = null;
    let source = null;
    let playing = null;    // {contextStart, fileStart, rate}: what the source plays
    let enabled = false;
    let lastKey = '';
    let lastTime = null;

    function stop() {
        if (source) {
            try {
                source.stop();
            } catch (error) {
                // never started
            }
            source.disconnect();
        }
        source = null;
        playing = null;
    }

    async function load() {
        const show = getState().show;
        const key = show && show.sound ? JSON.stringify(show.sound) : null;
        if (!key) throw new Error('the show has no soundtrack');
        if (buffer && key === bufferKey) return;
        if (loading) return loading;
        loading = (async () => {
            const answer = await fetch('/api/sound', { credentials: 'same-origin' });
            if (!answer.ok) throw new Error(`/api/sound: ${answer.status}`);
            const data = await answer.arrayBuffer();
            buffer = await context.decodeAudioData(data);
            bufferKey = key;
        })();
        try {
            await loading;
        } finally {
            loading = null;
        }
    }

    // Starts the sound where the session is now, or keeps it silent.
    function restart() {
        stop();
        const { status, show } = getState();
        if (!enabled || !buffer || !status || !show || !show.sound) return;
        if (status.paused || status.seeking) return;
        const rate = status.speed || 1;
        const t = currentTime();
        let fileStart = show.sound.position + (t - show.sound.start);
        let when = context.currentTime;
        if (fileStart < show.sound.position) {
            // Before the soundtrack starts: it starts later, from its first sample.
            when += (show.sound.start - t) / rate;
            fileStart = show.sound.position;
        }
        if (fileStart >= buffer.duration) return;
        const node = context.createBufferSource();
        node.buffer = buffer;
        node.playbackRate.value = rate;
        node.connect(context.destination);
        node.start(when, fileStart);
        source = node;
        playing = { contextStart: when, fileStart, rate };
    }

    // Where the file plays now, or null while nothing plays yet.
    function position() {
        if (!playing || context.currentTime < playing.contextStart) return null;
        return playing.fileStart + (context.currentTime - playing.contextStart) * playing.rate;
    }

    button.addEventListener('click', async () => {
        if (enabled) {
            enabled = false;
            stop();
            button.setAttribute('aria-pressed', 'false');
            if (context) context.suspend();
            return;
        }
        try {
            if (!context) context = new AudioContext();
            await context.resume();
            button.classList.add('loading');
            await load();
            enabled = true;
            button.setAttribute('aria-pressed', 'true');
            restart();
        } catch (error) {
            notify(`sound: ${error.message}`, true);
        } finally {
            button.classList.remove('loading');
        }
    });

    subscribe((state, changed) => {
        if (changed.has('show')) {
            const has = !!(state.show && state.show.sound);
            button.disabled = !has;
            button.title = has ? 'Play the soundtrack in this tab' : 'The show has no soundtrack';
            if (enabled && has && JSON.stringify(state.show.sound) !== bufferKey) {
                stop();
                load().then(restart, (error) => notify(`sound: ${error.message}`, true));
            } else if (enabled && !has) {
                stop();
            }
        }
        if (!changed.has('status') || !enabled || !state.status) return;
        const s = state.status;
        const key = JSON.stringify([s.paused, !!s.seeking, s.speed, s.loop]);
        const expected = state.show && state.show.sound ? state.show.sound.position + (currentTime() - state.show.sound.start) : null;
        const at = position();
        const drifted = at !== null && expected !== null && Math.abs(at - expected) > driftLimit;
        if (key !== lastKey || drifted || (!source && !s.paused && !s.seeking)) {
            lastKey = key;
            restart();
        }
    });

    // The interpolated playhead wraps in the loop between two status messages.
    (function watchWrap() {
        requestAnimationFrame(watchWrap);
        if (!enabled) return;
        const t = currentTime();
        if (lastTime !== null && t < lastTime - 0.25 && getState().status && !getState().status.paused) restart();
        lastTime = t;
    })();
}
