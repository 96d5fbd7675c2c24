#!/usr/bin/env python3
"""studio_edit_bench.py LAMINA SHOW_TOML DATA_DIR [--edits N]: how quickly a studio edit shows.

On a copy of SHOW_TOML played headless and paused with `--studio`, a WebSocket client that views
frames at 800 x 600 sends `edit-param` on a colour element no animator drives, of an event
playing at each of a few places of the show, and measures from the message to its reply (the
file read, spliced, compiled, written and the session reloaded) and to the first frame after the
reply (the edited frame, encoded and sent), with the session's own reload time from the status.
Figures are the median and the worst over N edits at each place; compare them only back to back
on an idle machine.
"""
import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "tools", "studio_page"))
from studio_client import Session, WebSocket, http  # noqa: E402


def api(session, path):
    status, _, body = http(session.port, "GET", "%s?token=%s" % (path, session.token))
    assert status == 200, (path, status)
    return json.loads(body)


def colour_element(session, events):
    """(event, "name[i]") of an active event's colour element that no animator drives."""
    for index in events:
        event = api(session, "/api/event/%d" % index)
        for param in event["params"]:
            if param["kind"] != "colour":
                continue
            for i, animated in enumerate(param["animated"]):
                if not animated:
                    return index, "%s[%d]" % (param["name"], i)
    return None


def measure(session, ws, at, edits):
    assert ws.reply_to({"cmd": "seek", "time": at})["ok"]
    while session.status()["seeking"] is not None:
        time.sleep(0.1)
    target = colour_element(session, session.status()["active"])
    if not target:
        print("%6.1f s: no colour to edit" % at)
        return
    event, param = target
    source = api(session, "/api/show")["source_hash"]
    replies, frames, reloads = [], [], []
    for i in range(edits):
        start = time.monotonic()
        ws.send({"id": i, "cmd": "edit-param", "event": event, "param": param,
                 "value": 0.2 + 0.05 * (i % 8), "hash": source})
        replied = shown = None
        while replied is None or shown is None:
            kind, value = ws.receive()
            if kind == "text" and value.get("type") == "reply" and value.get("id") == i:
                assert value["ok"], value
                replied, source = time.monotonic(), value["hash"]
            elif kind == "binary":
                ws.send({"cmd": "frame-ack"})
                if replied is not None:
                    shown = time.monotonic()
        replies.append((replied - start) * 1e3)
        frames.append((shown - start) * 1e3)
        reloads.append(session.status()["reload"]["ms"])
    print("%6.1f s  event %3d %-12s reply %6.1f / %6.1f ms   frame %6.1f / %6.1f ms   reload %5.1f / %5.1f ms"
          % (at, event, param, statistics.median(replies), max(replies), statistics.median(frames), max(frames),
             statistics.median(reloads), max(reloads)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("lamina")
    parser.add_argument("toml")
    parser.add_argument("data")
    parser.add_argument("--edits", type=int, default=30)
    parser.add_argument("--at", type=float, nargs="*", default=[3.0, 60.0, 100.0])
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="lamina-edit-bench-")
    try:
        toml = os.path.join(folder, "show.toml")
        shutil.copyfile(args.toml, toml)
        session = Session(args.lamina, toml, data=args.data, extra=["--no-cache"])
        try:
            ws = WebSocket(session.port, "/ws?token=" + session.token)
            assert ws.reply_to({"cmd": "view", "width": 800, "height": 600})["ok"]
            print("median / worst over %d edits (place, event, parameter)" % args.edits)
            for at in args.at:
                measure(session, ws, at, args.edits)
            ws.close()
        finally:
            session.close()
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
