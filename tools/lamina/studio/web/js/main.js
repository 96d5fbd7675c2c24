// The page's start: trades the token in the URL's fragment for the session cookie, opens the
// socket and shows the frames it receives, acknowledging each one once it is drawn.
const state = document.getElementById('state');
const frame = document.getElementById('frame');

async function start() {
  const token = new URLSearchParams(location.hash.slice(1)).get('token') || '';
  const answer = await fetch('/session', {method: 'POST', body: JSON.stringify({token})});
  if (answer.status !== 204) {
    state.textContent = 'The token in this address is not the session\'s.';
    return;
  }
  const socket = new WebSocket(`ws://${location.host}/ws`);
  socket.binaryType = 'arraybuffer';
  socket.onopen = () => socket.send(JSON.stringify({cmd: 'view', width: 800, height: 600}));
  socket.onclose = () => { state.textContent = 'The session has ended.'; };
  socket.onmessage = (event) => {
    if (typeof event.data === 'string') {
      const message = JSON.parse(event.data);
      if (message.type === 'status') state.textContent = `time ${message.time}`;
      return;
    }
    const bytes = new DataView(event.data);
    const headerLength = bytes.getUint32(0, true);
    const picture = new Blob([event.data.slice(4 + headerLength)], {type: 'image/jpeg'});
    const url = URL.createObjectURL(picture);
    frame.onload = () => {
      URL.revokeObjectURL(url);
      socket.send(JSON.stringify({cmd: 'frame-ack'}));
    };
    frame.src = url;
  };
}

start();
