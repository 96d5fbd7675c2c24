// Boots the studio: the store, the connection to the session, and each panel.

import { Connection } from './connection.js';
import * as store from './store.js';
import { initViewer } from './viewer.js';
import { initHud } from './hud.js';
import { initTransport } from './transport.js';
import { initTimeline } from './timeline.js';
import { initProblems } from './problems.js';
import { initSound } from './sound.js';
import { initKeys } from './keys.js';
import { initEditQueue } from './edit_queue.js';
import { initInspector } from './inspector.js';
import { initTracks } from './tracks.js';
import { initCurves } from './curves.js';

const noticeMs = 6000;
const part = (name) => document.querySelector(`[data-studio="${name}"]`);

let showFrame = () => {};
const connection = new Connection({
    onState: (state, detail) => store.setConnection(state, detail),
    onMessage: (message) => {
        if (message.type === 'status') {
            const { type, ...status } = message;
            store.setStatus(status);
        } else if (message.type === 'hello' && message.token_ok === false) {
            store.notify('the session did not take this tab\'s token', true);
        }
    },
    onFrame: (buffer) => showFrame(buffer),
});

// Sends a command; a refusal is shown as a notice. Resolves with the reply, or null when the
// connection went first.
function send(cmd, fields) {
    return connection.command(cmd, fields).then((reply) => {
        if (!reply.ok) store.notify(reply.error || `${cmd}: refused`, true);
        else if (cmd === 'reload' && reply.message) store.notify(reply.message);
        return reply;
    }, (error) => {
        store.notify(`${cmd}: ${error.message}`, true);
        return null;
    });
}
send.notify = store.notify;

// Edits of the TOML go through one queue that carries the text's hash (edit_queue.js).
const edits = initEditQueue({
    command: (cmd, fields) => connection.command(cmd, fields),
    notify: (text, error) => store.notify(text, error),
    refresh: () => store.refreshShow(),
});
store.subscribe((state, changed) => {
    if (changed.has('show') && state.show) edits.learnHash(state.show.source_hash);
    if (changed.has('status') && state.status) edits.learnHash(state.status.source_hash);
});

showFrame = initViewer(document.querySelector('.viewer-panel'), connection);
initHud(part('hud'));
initTransport(part('transport'), send);
const editActions = initTimeline(part('timeline'), send);
initProblems(part('problems'));
initInspector(part('inspector'));
initSound(part('sound'), store.notify);
initKeys(send, editActions);
initCurves(part('curves'), send);
initTracks(part('tracks'), send);

// The dock below the timeline shows the curves or the sync tracks.
for (const tab of document.querySelectorAll('[data-dock]')) {
    tab.addEventListener('click', () => {
        for (const other of document.querySelectorAll('[data-dock]')) {
            const chosen = other === tab;
            other.setAttribute('aria-selected', String(chosen));
            part(other.dataset.dock).hidden = !chosen;
        }
    });
}

// The top bar: the show's name, the connection, the last notice.
const connectionLabel = part('connection');
const showName = part('show-name');
const notice = part('notice');
let noticeTimer = 0;
store.subscribe((state, changed) => {
    if (changed.has('connection') || changed.has('connectionDetail')) {
        connectionLabel.dataset.state = state.connection;
        connectionLabel.textContent = {
            connecting: 'connecting…',
            open: 'connected',
            closed: `disconnected${state.connectionDetail ? ` — ${state.connectionDetail}` : ''}`,
            refused: state.connectionDetail || 'refused',
        }[state.connection] || state.connection;
        document.body.classList.toggle('offline', state.connection !== 'open');
    }
    if (changed.has('show') && state.show) {
        showName.textContent = `${state.show.name} · revision ${state.show.revision}`;
        document.title = `${state.show.name} — lamina studio`;
    }
    if (changed.has('notice') && state.notice) {
        notice.textContent = state.notice.text;
        notice.classList.toggle('bad', state.notice.error);
        clearTimeout(noticeTimer);
        noticeTimer = setTimeout(() => { notice.textContent = ''; }, noticeMs);
    }
});

connection.start();
// An address with a new #token pasted into this tab.
window.addEventListener('hashchange', () => {
    if (location.hash.includes('token=')) connection.start();
});
