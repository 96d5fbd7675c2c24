// The link to the session: the cookie from the URL's token, then the WebSocket, kept open.
//
// Commands go out with an id and their promise settles with the reply ({ok, error, ...}); a
// reply with ok false resolves too, so the caller decides what to say. The promise rejects only
// when the socket closes before the reply came. Replies come back in order, one per command.

const firstRetryMs = 250;
const lastRetryMs = 5000;

export class Connection {
    // handlers: onState(state, detail) with 'connecting', 'open', 'closed' or 'refused';
    // onMessage(object) for every JSON message that is not a reply; onFrame(ArrayBuffer).
    constructor(handlers) {
        this.handlers = handlers;
        this.socket = null;
        this.nextId = 1;
        this.pending = new Map();
        this.retryMs = firstRetryMs;
        this.retryTimer = 0;
    }

    async start() {
        const token = tokenFromHash(location.hash);
        if (token) {
            // The fragment goes whatever the answer: a refused token is no use in the address bar.
            history.replaceState(null, '', location.pathname + location.search);
            let answer;
            try {
                answer = await fetch('/session', {
                    method: 'POST',
                    headers: { 'Content-Type': 'application/json' },
                    body: JSON.stringify({ token }),
                    credentials: 'same-origin',
                });
            } catch (error) {
                answer = null;
            }
            if (answer && answer.status === 403) {
                this.handlers.onState('refused', 'the token was refused: open the address the session printed');
                return;
            }
        }
        this.open();
    }

    open() {
        clearTimeout(this.retryTimer);
        if (this.socket) {
            // A new token: this socket's close is not a reason to retry.
            const old = this.socket;
            this.socket = null;
            old.close();
            for (const { reject } of this.pending.values()) reject(new Error('the connection closed'));
            this.pending.clear();
        }
        this.handlers.onState('connecting');
        const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
        const socket = new WebSocket(`${scheme}//${location.host}/ws`);
        socket.binaryType = 'arraybuffer';
        this.socket = socket;
        let opened = false;
        socket.addEventListener('open', () => {
            opened = true;
            this.retryMs = firstRetryMs;
            this.handlers.onState('open');
        });
        socket.addEventListener('message', (event) => this.receive(event.data));
        socket.addEventListener('close', () => {
            if (this.socket !== socket) return;
            this.socket = null;
            for (const { reject } of this.pending.values()) reject(new Error('the connection closed'));
            this.pending.clear();
            const delay = this.retryMs;
            this.retryMs = Math.min(lastRetryMs, this.retryMs * 2);
            this.retryTimer = setTimeout(() => this.open(), delay);
            this.handlers.onState('closed', `reconnecting in ${(delay / 1000).toFixed(1)} s`);
            // A socket refused at its upgrade looks like a server that is down; the API says which.
            if (!opened) this.checkAccess();
        });
    }

    async checkAccess() {
        try {
            const answer = await fetch('/api/status', { credentials: 'same-origin', cache: 'no-store' });
            if ((answer.status === 401 || answer.status === 403) && !this.isOpen) {
                this.handlers.onState('refused', 'no access: open the address the session printed, with its #token');
            }
        } catch (error) {
            // The server is down: the retry goes on.
        }
    }

    get isOpen() {
        return this.socket !== null && this.socket.readyState === WebSocket.OPEN;
    }

    // Sends {cmd, ...fields, id}; resolves with the reply.
    command(cmd, fields = {}) {
        if (!this.isOpen) return Promise.reject(new Error('not connected'));
        const id = this.nextId++;
        return new Promise((resolve, reject) => {
            this.pending.set(id, { resolve, reject });
            this.socket.send(JSON.stringify({ id, cmd, ...fields }));
        });
    }

    // Sends a command whose reply nobody waits for (view, frame-ack): it carries no id, and
    // replies without one are dropped unless they report an error.
    post(cmd, fields = {}) {
        if (this.isOpen) this.socket.send(JSON.stringify({ cmd, ...fields }));
    }

    receive(data) {
        if (typeof data !== 'string') {
            this.handlers.onFrame(data);
            return;
        }
        let message;
        try {
            message = JSON.parse(data);
        } catch (error) {
            console.warn('studio: a message that is not JSON', data.slice(0, 80));
            return;
        }
        if (message === null || typeof message !== 'object') return;
        if (message.type === 'reply') {
            const waiting = message.id === undefined || message.id === null ? null : this.pending.get(message.id);
            if (waiting) {
                this.pending.delete(message.id);
                waiting.resolve(message);
            } else if (message.ok === false) {
                console.warn('studio:', message.error);
            }
            return;
        }
        this.handlers.onMessage(message);
    }
}

function tokenFromHash(hash) {
    const params = new URLSearchParams(hash.replace(/^#/, ''));
    const token = params.get('token');
    return token && /^[0-9a-fA-F]{16,128}$/.test(token) ? token : null;
}
