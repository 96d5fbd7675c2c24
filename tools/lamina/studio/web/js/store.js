// The one place the page keeps what it knows, all of it as the session reported it: the
// latest status and when it came, the show from /api/show (asked again when status.revision
// moves), the soundtrack's waveform, and the connection's state. Panels subscribe and draw
// from it; nothing else holds session state, so every tab shows the same.

const state = {
    connection: 'connecting',  // 'connecting', 'open', 'closed', 'refused'
    connectionDetail: '',
    status: null,
    statusAt: 0,               // performance.now() when status arrived
    show: null,
    waveform: null,            // {start, step, low, high} or null without a soundtrack
    notice: null,              // {text, error, at}: the last thing worth telling the user
    frame: null,               // the header of the last frame shown
    selection: [],             // the indices of the events selected, the last the inspector's
    markerSelection: null,     // the index of the marker selected on the ruler, or null
};

const subscribers = new Set();
let showFetch = null;
let wantedRevision = null;
let waveformKey = null;

// fn(state, changed) where changed is a Set of the keys that changed; called once at once.
export function subscribe(fn) {
    subscribers.add(fn);
    fn(state, new Set(Object.keys(state)));
    return () => subscribers.delete(fn);
}

export function getState() {
    return state;
}

function update(fields) {
    const changed = new Set();
    for (const [key, value] of Object.entries(fields)) {
        if (state[key] !== value) {
            state[key] = value;
            changed.add(key);
        }
    }
    if (changed.size === 0) return;
    for (const fn of subscribers) {
        try {
            fn(state, changed);
        } catch (error) {
            console.error(error);
        }
    }
}

export function setConnection(connection, detail = '') {
    update({ connection, connectionDetail: detail });
    if (connection === 'open') refreshShow();
}

export function setStatus(status) {
    update({ status, statusAt: performance.now() });
    checkRevision();
}

function checkRevision() {
    const status = state.status;
    if (!status) return;
    // A new source_hash without a new revision: the file changed (an edit, or a save from an
    // editor) into text that did not compile, or compiled the same show.
    const want = `${status.revision}/${status.source_hash || ''}`;
    const have = state.show ? `${state.show.revision}/${state.show.source_hash || ''}` : null;
    if (have !== want && wantedRevision !== want) {
        wantedRevision = want;
        refreshShow();
    }
}

export function setFrame(header) {
    update({ frame: header });
}

// What the page has selected is the page's own, not the session's: each tab has its own.
export function select(indices) {
    const unique = [...new Set(indices.map(Number).filter(Number.isInteger))];
    const same = unique.length === state.selection.length && unique.every((v, i) => v === state.selection[i]);
    if (!same) update({ selection: unique });
}

export function selectMarker(index) {
    update({ markerSelection: Number.isInteger(index) ? index : null });
}

export function notify(text, error = false) {
    update({ notice: { text, error, at: performance.now() } });
}

// Asks for /api/show (and /api/waveform when the soundtrack changed). One request at a time; a
// revision that moves during one is asked again when it ends.
export function refreshShow() {
    if (showFetch) {
        showFetch.again = true;
        return;
    }
    showFetch = { again: false };
    (async () => {
        try {
            const show = await getJson('/api/show');
            update({ show });
            const key = JSON.stringify(show.sound || null);
            if (key !== waveformKey) {
                waveformKey = key;
                const waveform = show.sound ? await getWaveform(key) : null;
                if (key === waveformKey)
                    update({ waveform: waveform && Array.isArray(waveform.low) ? waveform : null });
            }
        } catch (error) {
            notify(`the show could not be read: ${error.message}`, true);
        } finally {
            const again = showFetch.again;
            showFetch = null;
            if (again) {
                refreshShow();
            } else if (state.status && state.show && (state.status.revision !== state.show.revision ||
                       (state.status.source_hash || '') !== (state.show.source_hash || ''))) {
                // The show read was older than the status that asked for it: ask again soon.
                wantedRevision = null;
                setTimeout(checkRevision, 500);
            }
        }
    })();
}

// The session analyses a new soundtrack in the background and answers 503 until it is done
// (a few tenths of a second for a show's length): asked again every half second meanwhile, as
// long as the soundtrack is still the one asked for.
async function getWaveform(key) {
    for (let attempt = 0; attempt < 240 && key === waveformKey; attempt++) {
        const answer = await fetch('/api/waveform', { credentials: 'same-origin', cache: 'no-store' });
        if (answer.status === 503) {
            await new Promise((resolve) => setTimeout(resolve, 500));
            continue;
        }
        if (!answer.ok) throw new Error(`/api/waveform: ${answer.status}`);
        return answer.json();
    }
    return null;
}

async function getJson(path) {
    const answer = await fetch(path, { credentials: 'same-origin', cache: 'no-store' });
    if (!answer.ok) throw new Error(`${path}: ${answer.status}`);
    return answer.json();
}

// The demo time at performance.now() = now, from the status: while playing it runs on from
// status.time at status.speed, wrapping in the loop and held at the show's end. It snaps back
// to each status as it arrives.
export function timeAt(status, statusAt, now) {
    if (!status) return 0;
    let t = status.time;
    if (!status.paused && !status.seeking) {
        t += Math.max(0, now - statusAt) / 1000 * (status.speed || 1);
        const loop = status.loop;
        if (loop && loop[1] > loop[0] && status.time <= loop[1] && t >= loop[1]) {
            t = loop[0] + ((t - loop[0]) % (loop[1] - loop[0]));
        }
    }
    return Math.min(Math.max(t, 0), status.end > 0 ? status.end : t);
}

// While the connection is down the time stands where the session last reported it.
export function currentTime(now = performance.now()) {
    if (state.connection !== 'open') return state.status ? state.status.time : 0;
    return timeAt(state.status, state.statusAt, now);
}
