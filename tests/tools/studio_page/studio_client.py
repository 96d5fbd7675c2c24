"""A small client of lamina live's studio for tests and benchmarks, standard library only:
starting a headless session with the studio on a fixture show, its stdin commands, plain HTTP
requests with any Host, Origin and cookie, and a WebSocket client (RFC 6455, client side)."""
import base64
import json
import os
import re
import socket
import struct
import subprocess
import threading
import time


class Session:
    """`lamina live TOML --headless --studio 127.0.0.1:0-ish --no-browser`, with its stdin for
    commands whose replies are the ground truth the page is checked against."""

    def __init__(self, lamina, toml, extra=(), data=None, env=None):
        args = [lamina, "live", toml, "--headless", "--paused", "--studio", "127.0.0.1:%d" % free_port(),
                "--no-browser", *extra]
        if data:
            args += ["--data", data]
        self.stderr_lines = []
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, env=env)
        self._address = threading.Event()
        self.url = None
        threading.Thread(target=self._read_stderr, daemon=True).start()
        if not self._address.wait(120) or self.url is None:
            self.close()
            raise RuntimeError("no studio address; stderr:\n" + "\n".join(self.stderr_lines[-20:]))
        m = re.match(r"http://([^/]+)/#token=([0-9a-f]+)$", self.url)
        self.host, self.token = m.group(1), m.group(2)
        self.port = int(self.host.rsplit(":", 1)[1])

    def _read_stderr(self):
        for line in self.proc.stderr:
            line = line.rstrip("\n")
            self.stderr_lines.append(line)
            if line.startswith("studio: http://"):
                self.url = line[len("studio: "):]
                self._address.set()
        # The session ended (or closed stderr) before printing its address: no use waiting.
        self._address.set()

    def ask(self, line):
        """One stdin command; its one reply line."""
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        reply = self.proc.stdout.readline()
        if not reply:
            raise RuntimeError("the session ended; stderr:\n" + "\n".join(self.stderr_lines[-20:]))
        return reply.rstrip("\n")

    def status(self):
        reply = self.ask("status")
        assert reply.startswith("ok "), reply
        return json.loads(reply[3:])

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.flush()
                self.proc.wait(30)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def http(port, method, path, headers=None, body=b"", host=None):
    """One request on a connection of its own; (status, headers as a dict of lower-case names,
    body). headers may set Host."""
    lines = ["%s %s HTTP/1.1" % (method, path)]
    given = {k.lower(): v for k, v in (headers or {}).items()}
    given.setdefault("host", host or "127.0.0.1:%d" % port)
    given.setdefault("connection", "close")
    if body or method == "POST":
        given["content-length"] = str(len(body))
    lines += ["%s: %s" % (k, v) for k, v in given.items()]
    request = ("\r\n".join(lines) + "\r\n\r\n").encode() + body
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        try:
            s.sendall(request)
        except (BrokenPipeError, ConnectionResetError):
            pass  # refused before it was all sent: the answer may still be there
        data = b""
        while True:
            try:
                chunk = s.recv(65536)
            except ConnectionResetError:
                break
            if not chunk:
                break
            data += chunk
    if not data:
        return 0, {}, b""
    head, _, rest = data.partition(b"\r\n\r\n")
    status_line, *header_lines = head.decode("latin-1").split("\r\n")
    names = {}
    for line in header_lines:
        k, _, v = line.partition(":")
        names.setdefault(k.strip().lower(), v.strip())
    return int(status_line.split()[1]), names, rest


class WebSocket:
    """A client of /ws: text messages are JSON, binary ones frames."""

    def __init__(self, port, path="/ws", headers=None, host=None):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)  # as browsers do
        key = base64.b64encode(os.urandom(16)).decode()
        given = {"Host": host or "127.0.0.1:%d" % port, "Upgrade": "websocket", "Connection": "Upgrade",
                 "Sec-WebSocket-Key": key, "Sec-WebSocket-Version": "13"}
        given.update(headers or {})
        request = "GET %s HTTP/1.1\r\n" % path + "".join("%s: %s\r\n" % kv for kv in given.items()) + "\r\n"
        self.sock.sendall(request.encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                break
            head += chunk
        self.status = int(head.split(b" ", 2)[1]) if head else 0
        self.buffer = b""

    def send_text(self, text):
        self._send(0x1, text.encode() if isinstance(text, str) else text)

    def send(self, message):
        self.send_text(json.dumps(message))

    def _send(self, opcode, payload):
        mask = os.urandom(4)
        n = len(payload)
        head = bytes([0x80 | opcode])
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(head + mask + masked)

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise EOFError("closed")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def receive(self):
        """('text', object) | ('binary', (header, jpeg)) | ('close', code); pings are answered."""
        while True:
            b0, b1 = self._read(2)
            opcode, n = b0 & 0x0F, b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(n)
            if opcode == 0x1:
                return "text", json.loads(payload)
            if opcode == 0x2:
                length = struct.unpack("<I", payload[:4])[0]
                return "binary", (json.loads(payload[4:4 + length]), payload[4 + length:])
            if opcode == 0x8:
                return "close", struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 0
            if opcode == 0x9:
                self._send(0xA, payload)

    def reply_to(self, message, timeout=30):
        """Sends a command and returns its reply, skipping status messages and frames."""
        self.send(message)
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            kind, value = self.receive()
            if kind == "close":
                raise EOFError("closed with %d" % value)
            if kind == "text" and value.get("type") == "reply":
                return value
        raise TimeoutError("no reply to %r" % (message,))

    def close(self):
        try:
            self._send(0x8, struct.pack(">H", 1000))
        except OSError:
            pass
        self.sock.close()
