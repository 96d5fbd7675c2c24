// The page's edits of the show's TOML, one at a time, each carrying the hash of the text it was
// made against.
//
// The hash chain: every edit goes out with the newest source_hash the page knows; an edit that
// lands answers with the file's new hash, which the next edit carries at once (without waiting
// for /api/show). A hash the page has already moved past (an older /api/show or status that
// arrives late) is never taken back; any other new hash (the file saved from an editor) is.
//
// Continuous edits (slider drags) share a `gesture`: while one waits, a newer value of the same
// gesture takes its place, and a gesture goes out at most every `gestureMs`; the last value is
// always sent. Only one edit is in flight at any time.
//
// A stale reply (the file changed on disk since) refetches the show and tells the user, with
// the values that were refused, so nothing typed vanishes unseen; the edits queued behind it
// were made against the same old text and are refused with it.

export const gestureMs = 100;

export class EditQueue {
    // hooks: command(cmd, fields) → Promise<reply>; notify(text, isError); refresh() asks for
    // /api/show again; now() in ms and wait(ms) → Promise (replaceable for tests).
    constructor(hooks) {
        this.hooks = {
            now: () => performance.now(),
            wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
            notify: () => {},
            refresh: () => {},
            ...hooks,
        };
        this.hash = null;
        this.passed = new Set();     // hashes the page has moved past
        this.queue = [];             // {message, gesture, waiters: [resolve]}
        this.busy = false;
        this.lastSent = new Map();   // gesture → now() of its last send
        this.deadGestures = new Set();
        this.subscribers = new Set();
        this.refused = null;         // {text, stale, messages}: the last refusal, for panels
        this.lastReply = null;       // the last reply with ok true
    }

    // A hash from /api/show or a status message.
    learnHash(hash) {
        if (typeof hash !== 'string' || !hash || hash === this.hash || this.passed.has(hash)) return;
        if (this.hash) this.passed.add(this.hash);
        this.hash = hash;
        this.changed();
    }

    adoptReplyHash(hash) {
        if (typeof hash !== 'string' || !hash) return;
        if (this.hash && this.hash !== hash) this.passed.add(this.hash);
        // An undo comes back to a hash seen before: it is the current one again.
        this.passed.delete(hash);
        this.hash = hash;
    }

    get editing() {
        return this.busy || this.queue.length > 0;
    }

    subscribe(fn) {
        this.subscribers.add(fn);
        return () => this.subscribers.delete(fn);
    }

    changed() {
        for (const fn of this.subscribers) {
            try {
                fn(this);
            } catch (error) {
                console.error(error);
            }
        }
    }

    send(message, { gesture } = {}) {
        const item = gesture === undefined || gesture === null ? null
            : this.queue.find((queued) => queued.gesture === gesture);
        if (gesture !== undefined && gesture !== null && this.deadGestures.has(gesture)) {
            return Promise.resolve({ ok: false, stale: true, error: 'this drag began on text that changed on disk' });
        }
        const promise = new Promise((resolve) => {
            if (item) {
                // The newer value of the same drag replaces the one still waiting.
                item.message = message;
                item.waiters.push(resolve);
            } else {
                this.queue.push({ message, gesture: gesture ?? null, waiters: [resolve] });
            }
        });
        if (!this.busy) this.pump();
        this.changed();
        return promise;
    }

    async pump() {
        this.busy = true;
        this.changed();
        while (this.queue.length) {
            const head = this.queue[0];
            if (head.gesture !== null && this.lastSent.has(head.gesture)) {
                const due = this.lastSent.get(head.gesture) + gestureMs - this.hooks.now();
                if (due > 0) await this.hooks.wait(due);
            }
            this.queue.shift();
            const fields = { ...head.message };
            const cmd = fields.cmd;
            delete fields.cmd;
            if (head.gesture !== null) {
                fields.gesture = String(head.gesture);
                this.lastSent.set(head.gesture, this.hooks.now());
            }
            fields.hash = this.hash;
            let reply;
            try {
                reply = await this.hooks.command(cmd, fields);
            } catch (error) {
                reply = { ok: false, error: `${cmd}: ${error.message}` };
            }
            if (!reply || typeof reply !== 'object') reply = { ok: false, error: `${cmd}: no reply` };
            if (reply.ok) {
                this.adoptReplyHash(reply.hash);
                this.refused = null;
                this.lastReply = reply;
                for (const resolve of head.waiters) resolve(reply);
            } else if (reply.stale) {
                const lost = [head, ...this.queue];
                this.queue = [];
                for (const item of lost) if (item.gesture !== null) this.deadGestures.add(item.gesture);
                const what = lost.map((item) => describeEdit(item.message)).join('; ');
                const text = `${reply.error || 'the file changed on disk'} — not applied: ${what}`;
                this.refused = { text, stale: true, messages: lost.map((item) => item.message) };
                this.hooks.notify(text, true);
                this.hooks.refresh();
                for (const item of lost) for (const resolve of item.waiters) resolve(reply);
            } else {
                this.refused = { text: reply.error || `${cmd}: refused`, stale: false, messages: [head.message] };
                this.hooks.notify(this.refused.text, true);
                for (const resolve of head.waiters) resolve(reply);
            }
            this.changed();
        }
        this.busy = false;
        this.changed();
    }

    // A gesture that is over: its id may be used again, and a stale one no longer blocks it.
    endGesture(gesture) {
        this.deadGestures.delete(gesture);
        this.lastSent.delete(gesture);
    }
}

// A line a person can read for an edit that did not land: what it would have set.
export function describeEdit(message) {
    const { cmd, ...fields } = message;
    const value = (v) => (Array.isArray(v) ? `[${v.map(value).join(', ')}]` : typeof v === 'number'
        ? String(Math.round(v * 1e6) / 1e6) : JSON.stringify(v));
    switch (cmd) {
    case 'edit-param':
        return `event ${fields.event} ${fields.param} = ${value(fields.value)}`;
    case 'edit-text':
        return `effect ${fields.effect} text = ${(fields.text || []).join(' | ')}`;
    default:
        return `${cmd} ${Object.entries(fields).map(([k, v]) => `${k}=${value(v)}`).join(' ')}`.trim();
    }
}

// The page's one queue, set up by main.js.
let shared = null;

export function initEditQueue(hooks) {
    shared = new EditQueue(hooks);
    return shared;
}

export function editQueue() {
    return shared;
}

// Sends an edit with the current source_hash; resolves to the reply (never rejects). Continuous
// edits with the same `gesture` are throttled to ten a second, one in flight, the last always
// sent.
export function sendEdit(message, { gesture } = {}) {
    if (!shared) return Promise.resolve({ ok: false, error: 'the studio is not connected yet' });
    return shared.send(message, { gesture });
}

export function endGesture(gesture) {
    if (shared) shared.endGesture(gesture);
}

export function isEditing() {
    return shared ? shared.editing : false;
}

export function subscribeEditing(fn) {
    return shared ? shared.subscribe(fn) : () => {};
}

let gestureCount = 0;
// A new gesture id for a drag.
export function newGesture(kind = 'drag') {
    gestureCount += 1;
    return `${kind}-${Date.now().toString(36)}-${gestureCount}`;
}
