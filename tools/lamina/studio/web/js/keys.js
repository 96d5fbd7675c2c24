// The window's keys, in the page too, while the focus is not in a text field.

// key → [command, fields]; Shift+arrows move by a phrase of 16 beats, Shift+PgUp/PgDn go to the
// markers instead of the event starts (the session finds them, as for the window's keys).
const keyTable = {
    ' ': ['toggle-play'],
    'ArrowLeft': ['beats', { count: -1 }],
    'ArrowRight': ['beats', { count: 1 }],
    'PageUp': ['event', { direction: -1 }],
    'PageDown': ['event', { direction: 1 }],
    'Home': ['home'],
    '[': ['loop-in'],
    ']': ['loop-out'],
    'l': ['loop-toggle'],
    'L': ['loop-toggle'],
    '-': ['slower'],
    '=': ['faster'],
    '+': ['faster'],
    '.': ['step'],
    'h': ['hud'],
    'H': ['hud'],
    'F5': ['reload'],
    'Escape': ['cancel-seek'],
};

function typingIn(target) {
    if (!(target instanceof Element)) return false;
    if (target.isContentEditable) return true;
    if (target.tagName === 'TEXTAREA' || target.tagName === 'SELECT') return true;
    return target.tagName === 'INPUT' && !['button', 'checkbox', 'radio', 'range'].includes(target.type);
}

// The studio's own keys, for its edits (actions from the timeline): Ctrl+Z undoes, Ctrl+Shift+Z
// (or Ctrl+Y) redoes, Delete removes the selection and Ctrl+D duplicates it.
function editKey(event, actions) {
    const ctrl = event.ctrlKey || event.metaKey;
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    if (ctrl && !event.altKey && key === 'z') return event.shiftKey ? actions.redo : actions.undo;
    if (ctrl && !event.altKey && !event.shiftKey && key === 'y') return actions.redo;
    if (ctrl && !event.altKey && !event.shiftKey && key === 'd') return actions.duplicateSelection;
    if (ctrl || event.altKey) return null;
    // Not from a slider or a checkbox with the focus: Delete there is no request to delete.
    if (key === 'Delete' || key === 'Backspace') return event.target.tagName === 'INPUT' ? null : actions.deleteSelection;
    return null;
}

export function initKeys(send, actions = null) {
    window.addEventListener('keydown', (event) => {
        if (typingIn(event.target)) return;
        // A focused slider takes its own keys (the inspector's parameters).
        if (event.target instanceof Element && event.target.tagName === 'INPUT' && event.target.type === 'range' &&
            ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown'].includes(event.key)) return;
        const edit = actions ? editKey(event, actions) : null;
        if (edit) {
            event.preventDefault();
            if (!event.repeat) edit();
            return;
        }
        if (event.ctrlKey || event.metaKey || event.altKey) return;
        const entry = keyTable[event.key];
        if (!entry) return;
        // Space would also press a focused button, arrows and PgUp/PgDn would scroll, F5 would
        // reload the page instead of the show.
        event.preventDefault();
        if (event.repeat && (event.key === ' ' || event.key === 'F5')) return;
        let [cmd, fields] = entry;
        if (cmd === 'beats' && event.shiftKey) fields = { count: fields.count * 16 };
        if (cmd === 'event' && event.shiftKey) cmd = 'marker';
        send(cmd, fields);
    });
    // A button with the focus is pressed by Space on keyup: the keydown above already played.
    window.addEventListener('keyup', (event) => {
        if (event.key === ' ' && !typingIn(event.target)) event.preventDefault();
    });
}
