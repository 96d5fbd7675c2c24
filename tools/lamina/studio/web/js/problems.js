// Problems: what files and effects reported since the show last loaded, and the message of a
// reload that did not compile, each as FILE:LINE: message with the place in its own span.

import { subscribe } from './store.js';

const placePattern = /^([^\s:][^:]*:\d+(?::\d+)?):\s?([\s\S]*)$/;

export function initProblems(root) {
    const list = root.querySelector('[data-problems="list"]');
    const empty = root.querySelector('[data-problems="empty"]');
    const count = root.querySelector('[data-problems="count"]');
    const outcome = root.querySelector('[data-problems="outcome"]');
    let shownKey = null;

    subscribe((state, changed) => {
        if (!changed.has('status')) return;
        const s = state.status;
        if (!s) return;
        const lines = [];
        if (s.reload && !s.reload.ok && s.reload.message) lines.push({ text: s.reload.message, reload: true });
        for (const text of s.problems || []) lines.push({ text: String(text), reload: false });
        const key = JSON.stringify([lines, s.reload]);
        if (key === shownKey) return;
        shownKey = key;

        list.replaceChildren(...lines.map(({ text, reload }) => {
            const item = document.createElement('li');
            if (reload) item.classList.add('reload');
            const match = placePattern.exec(text);
            if (match) {
                const place = document.createElement('span');
                place.className = 'place';
                place.textContent = match[1];
                item.append(place, document.createTextNode(': '), match[2]);
            } else {
                item.textContent = text;
            }
            return item;
        }));
        empty.hidden = lines.length > 0;
        count.textContent = lines.length ? String(lines.length) : '';
        root.classList.toggle('has-problems', lines.length > 0);
        if (s.reload) {
            outcome.textContent = `last reload: ${s.reload.ok ? 'compiled' : 'did not compile'} — ${s.reload.message} in ${s.reload.ms} ms`;
            outcome.classList.toggle('bad', !s.reload.ok);
        } else {
            outcome.textContent = 'no reload yet';
            outcome.classList.remove('bad');
        }
    });
}
