// The viewer: the session's frame, at its 4:3 aspect inside the panel. It asks for frames of
// the size it shows them at (CSS pixels × devicePixelRatio), again whenever that changes, and
// acknowledges each frame once drawn so the server sends the next.

import { setFrame, subscribe } from './store.js';

const aspect = 4 / 3;

export function initViewer(root, connection) {
    const box = root.querySelector('[data-studio="viewer-box"]');
    const canvas = root.querySelector('[data-studio="viewer"]');
    const waiting = root.querySelector('[data-studio="viewer-waiting"]');
    const context = canvas.getContext('2d', { alpha: false });
    let asked = { width: -1, height: -1 };
    let wanted = { width: 0, height: 0 };
    let drawing = false;
    let reportedFailure = false;

    function askForFrames(force = false) {
        const size = document.hidden ? { width: 0, height: 0 } : wanted;
        if (!force && size.width === asked.width && size.height === asked.height) return;
        asked = size;
        connection.post('view', size);
    }

    function fit() {
        const bounds = box.getBoundingClientRect();
        let width = bounds.width;
        let height = width / aspect;
        if (height > bounds.height) {
            height = bounds.height;
            width = height * aspect;
        }
        width = Math.max(0, Math.floor(width));
        height = Math.max(0, Math.floor(height));
        canvas.style.width = `${width}px`;
        canvas.style.height = `${height}px`;
        const ratio = window.devicePixelRatio || 1;
        const deviceWidth = Math.round(width * ratio);
        const deviceHeight = Math.round(height * ratio);
        if (canvas.width !== deviceWidth || canvas.height !== deviceHeight) {
            // Resizing clears the canvas; the next frame fills it again.
            canvas.width = Math.max(1, deviceWidth);
            canvas.height = Math.max(1, deviceHeight);
        }
        wanted = { width: deviceWidth, height: deviceHeight };
        askForFrames();
    }

    new ResizeObserver(fit).observe(box);
    // A change of devicePixelRatio (a zoom, another screen) does not resize the box.
    window.addEventListener('resize', fit);
    document.addEventListener('visibilitychange', () => askForFrames());
    subscribe((state, changed) => {
        if (changed.has('connection') && state.connection === 'open') askForFrames(true);
    });

    // A binary frame: a little-endian uint32 N, N bytes of JSON header, then the JPEG.
    return async function showFrame(buffer) {
        if (drawing) return;  // cannot happen while we acknowledge one at a time
        drawing = true;
        try {
            const bytes = new Uint8Array(buffer);
            if (bytes.length < 4) throw new Error('a frame shorter than its header length');
            const headerLength = new DataView(buffer).getUint32(0, true);
            if (headerLength > bytes.length - 4) throw new Error('a frame header longer than the frame');
            const header = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + headerLength)));
            const picture = await createImageBitmap(new Blob([bytes.subarray(4 + headerLength)], { type: 'image/jpeg' }));
            context.drawImage(picture, 0, 0, canvas.width, canvas.height);
            picture.close();
            waiting.hidden = true;
            // Which frame is on the canvas, for tools and tests that compare it.
            canvas.dataset.frame = String(header.frame);
            canvas.dataset.time = String(header.time);
            setFrame(header);
        } catch (error) {
            if (!reportedFailure) console.warn('studio: a frame could not be shown:', error.message);
            reportedFailure = true;
        } finally {
            drawing = false;
            connection.post('frame-ack');
        }
    };
}
