// The window's keys, in the page too, while the focus is not in a text field.

// key → [command, fields]; Shift+arrows move by a phrase of 16 beats.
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

export function initKeys(send) {
    window.addEventListener('keydown', (event) => {
        if (event.ctrlKey || event.metaKey || event.altKey) return;
        if (typingIn(event.target)) return;
        const entry = keyTable[event.key];
        if (!entry) return;
        // Space would also press a focused button, arrows and PgUp/PgDn would scroll, F5 would
        // reload the page instead of the show.
        event.preventDefault();
        if (event.repeat && (event.key === ' ' || event.key === 'F5')) return;
        let [cmd, fields] = entry;
        if (cmd === 'beats' && event.shiftKey) fields = { count: fields.count * 16 };
        send(cmd, fields);
    });
    // A button with the focus is pressed by Space on keyup: the keydown above already played.
    window.addEventListener('keyup', (event) => {
        if (event.key === ' ' && !typingIn(event.target)) event.preventDefault();
    });
}
