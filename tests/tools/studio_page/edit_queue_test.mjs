// The page's edit queue without a browser: the hash chain, one edit in flight, drags thinned to
// one send per gestureMs with the last value always sent, and stale replies.
import assert from 'node:assert/strict';
import { pathToFileURL } from 'node:url';

const { EditQueue, gestureMs } = await import(pathToFileURL(process.argv[2]).href);

// A clock that moves only when the queue waits, and a server whose replies the test releases.
function harness(answer) {
    const log = { sent: [], notices: [], refreshes: 0, inFlight: 0, maxInFlight: 0 };
    let clock = 0;
    const queue = new EditQueue({
        now: () => clock,
        wait: async (ms) => { clock += ms; },
        notify: (text, error) => log.notices.push({ text, error }),
        refresh: () => { log.refreshes += 1; },
        command: async (cmd, fields) => {
            log.inFlight += 1;
            log.maxInFlight = Math.max(log.maxInFlight, log.inFlight);
            log.sent.push({ cmd, ...fields, at: clock });
            await null;
            clock += 5;  // the server's time for one edit
            log.inFlight -= 1;
            return answer(cmd, fields, log.sent.length);
        },
    });
    return { queue, log, tick: (ms) => { clock += ms; } };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

// The hash chain: each edit carries the hash the previous one answered with.
{
    const { queue, log } = harness((cmd, fields, n) => ({ type: 'reply', ok: true, hash: `h${n}` }));
    queue.learnHash('h0');
    const replies = await Promise.all([
        queue.send({ cmd: 'edit-event', event: 1, start: 2 }),
        queue.send({ cmd: 'edit-event', event: 1, start: 3 }),
        queue.send({ cmd: 'undo' }),
    ]);
    assert.deepEqual(log.sent.map((m) => m.hash), ['h0', 'h1', 'h2']);
    assert.deepEqual(replies.map((r) => r.hash), ['h1', 'h2', 'h3']);
    assert.equal(log.maxInFlight, 1);
    // Late news of hashes already passed does not take the queue back; a new one (a save from
    // an editor) does, and an undo's reply may return to a hash seen before.
    queue.learnHash('h1');
    queue.learnHash('h0');
    assert.equal(queue.hash, 'h3');
    queue.learnHash('disk');
    assert.equal(queue.hash, 'disk');
    queue.adoptReplyHash('h2');
    queue.learnHash('h2');
    assert.equal(queue.hash, 'h2');
    assert.equal(queue.editing, false);
}

// A drag: 60 values 16 ms apart (a second of pointer moves) go out at most once per gestureMs,
// one at a time, and the last value always lands; every caller's promise settles.
{
    const { queue, log, tick } = harness((cmd, fields, n) => ({ ok: true, hash: `g${n}` }));
    queue.learnHash('g0');
    const promises = [];
    for (let i = 0; i < 60; i++) {
        promises.push(queue.send({ cmd: 'edit-param', event: 0, param: 'alpha', value: i / 59 }, { gesture: 'drag-1' }));
        tick(16);
        await settle();
    }
    const replies = await Promise.all(promises);
    assert.ok(replies.every((r) => r.ok));
    const sends = log.sent;
    assert.equal(sends[sends.length - 1].value, 1);
    assert.ok(sends.every((m) => m.gesture === 'drag-1'));
    for (let i = 1; i < sends.length; i++) assert.ok(sends[i].at - sends[i - 1].at >= gestureMs - 1e-9, `sends ${i - 1} and ${i} too close`);
    const span = sends[sends.length - 1].at - sends[0].at;
    assert.ok(sends.length <= Math.floor(span / gestureMs) + 1);
    assert.ok(sends.length >= 5, `only ${sends.length} sends for a second of drag`);
    assert.equal(log.maxInFlight, 1);
    // Values increase: none was sent out of order.
    for (let i = 1; i < sends.length; i++) assert.ok(sends[i].value > sends[i - 1].value);
}

// Stale: the refused edit and those queued behind it are reported with their values, the show
// is read again, and nothing of the drag is sent on the old text.
{
    const { queue, log } = harness((cmd) => (cmd === 'edit-param'
        ? { ok: false, stale: true, error: 'show.toml changed on disk since the page read it; the page now shows the new text' }
        : { ok: true, hash: 'x' }));
    queue.learnHash('old');
    const first = queue.send({ cmd: 'edit-param', event: 2, param: 'colour[1]', value: 0.25 }, { gesture: 'g' });
    const second = queue.send({ cmd: 'edit-event', event: 2, start: 8.5 });
    const [a, b] = await Promise.all([first, second]);
    assert.equal(a.stale, true);
    assert.equal(b.stale, true);
    assert.equal(log.sent.length, 1);
    assert.equal(log.refreshes, 1);
    assert.equal(log.notices.length, 1);
    assert.match(log.notices[0].text, /changed on disk/);
    assert.match(log.notices[0].text, /colour\[1\] = 0\.25/);
    assert.match(log.notices[0].text, /start=8\.5/);
    assert.equal(queue.refused.messages.length, 2);
    const later = await queue.send({ cmd: 'edit-param', event: 2, param: 'colour[1]', value: 0.3 }, { gesture: 'g' });
    assert.equal(later.stale, true);
    assert.equal(log.sent.length, 1);
    queue.endGesture('g');
    queue.learnHash('new');
    await queue.send({ cmd: 'edit-param', event: 2, param: 'colour[1]', value: 0.3 }, { gesture: 'g' });
    assert.equal(log.sent.length, 2);
    assert.equal(log.sent[1].hash, 'new');
}

// A refusal that is not stale (the text would not compile) is told with the compiler's words
// and does not stop the edits behind it.
{
    const { queue, log } = harness((cmd, fields) => (fields.effect === 1
        ? { ok: false, error: 'data/x.glsl:3: error: no such file' } : { ok: true, hash: 'k' }));
    queue.learnHash('j');
    const [a, b] = await Promise.all([
        queue.send({ cmd: 'edit-text', effect: 1, text: ['Shader=data/x.glsl'] }),
        queue.send({ cmd: 'edit-event', event: 0, layer: 2 }),
    ]);
    assert.equal(a.ok, false);
    assert.equal(b.ok, true);
    assert.equal(log.notices[0].text, 'data/x.glsl:3: error: no such file');
    assert.equal(log.refreshes, 0);
}
console.log('edit queue: ok');
