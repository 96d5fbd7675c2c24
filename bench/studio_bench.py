#!/usr/bin/env python3
"""studio_bench.py LAMINA SHOW_DIR [--seconds S]: what the studio costs lamina live and how
quickly it answers, on the shipped show played headless with `--studio`.

1. The main thread's time per frame drawn spent on the studio (its I/O, status, reading the
   frame back for the encoder; the session's own "studio.ms_per_frame"), with 0, 1 and 3
   WebSocket clients viewing at 800 x 600, while the show plays from 40 s; and the frames per
   second each client receives (acknowledging each at once, as the page does once it drew it).
2. In Debian's Chromium, headless: from a click on the ruler to the frame of that time shown in
   the viewer, with checkpoints laid to the show's end (warm) and in a fresh session without
   the cache (cold), at several places of the show.
3. In the same browser, paused: from a move of the inspector's colour slider to the first
   frame in the viewer that shows it (median and worst over 50 moves, each its own gesture, the
   file written and reloaded for each), and the file writes per second while the slider is
   dragged without a pause (the page sends at most ten a second); on a show whose frame is one
   clear colour (the frame's centre read back) and on a copy of the shipped show (the first new
   picture: a paused session sends a picture only when it changed).

Figures are medians over the runs; compare them only back to back on an idle machine. Needs
python3-selenium, chromium and chromedriver for part 2 (it is skipped without them).
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "tools", "studio_page"))
from studio_client import Session, WebSocket, http  # noqa: E402


def studio_status(session):
    import json
    status, _, body = http(session.port, "GET", "/api/status?token=" + session.token)
    assert status == 200, status
    return json.loads(body)


def viewer(session, counts, index, stop):
    ws = WebSocket(session.port, "/ws?token=" + session.token)
    ws.send({"cmd": "view", "width": 800, "height": 600})
    ws.sock.settimeout(5)
    while not stop.is_set():
        try:
            kind, value = ws.receive()
        except (TimeoutError, OSError, EOFError):
            continue
        if kind == "binary":
            counts[index] += 1
            ws.send({"cmd": "frame-ack"})
    ws.close()


def cost(lamina, show, toml, seconds):
    print("main-thread time on the studio per frame drawn, playing from 40 s (800 x 600 frames):")
    print("| clients viewing | ms per frame | ms per second | frames per second drawn | frames per second each client receives |")
    print("|---|---|---|---|---|")
    for clients in (0, 1, 3):
        session = Session(lamina, toml, ["--at", "40", "--no-cache"], data=show)
        try:
            stop = threading.Event()
            counts = [0] * clients
            threads = [threading.Thread(target=viewer, args=(session, counts, i, stop), daemon=True)
                       for i in range(clients)]
            for t in threads:
                t.start()
            session.ask("play")
            time.sleep(2)  # the clients connected, the first window measured
            start_counts = list(counts)
            samples, fps = [], []
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                time.sleep(1.0)
                status = studio_status(session)
                samples.append((status["studio"]["ms_per_frame"], status["studio"]["ms_per_second"]))
                fps.append(status["fps"])
            received = [(c - s) / seconds for c, s in zip(counts, start_counts)]
            stop.set()
            for t in threads:
                t.join(10)
            print("| %d | %.3f | %.2f | %.1f | %s |" % (
                clients, statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples),
                statistics.median(fps), ", ".join("%.1f" % r for r in received) or "-"))
        finally:
            session.close()


def click_latency(lamina, show, toml):
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.by import By
    except ImportError:
        print("no selenium: the click-to-frame figures are skipped")
        return
    chromium, driver_path = shutil.which("chromium"), shutil.which("chromedriver")
    if not chromium or not driver_path:
        print("no chromium or chromedriver: the click-to-frame figures are skipped")
        return

    def browser():
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for flag in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--window-size=1600,1000",
                     "--user-data-dir=" + tempfile.mkdtemp(prefix="studio-bench-")):
            options.add_argument(flag)
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        return webdriver.Chrome(service=Service(driver_path), options=options)

    # Each change of the viewer's frame, with the page's clock; the click's time likewise.
    watch = """
        window.__frames = [];
        const v = document.querySelector('[data-studio="viewer"]');
        new MutationObserver(() => window.__frames.push([performance.now(), Number(v.dataset.frame)]))
            .observe(v, {attributes: true, attributeFilter: ['data-frame']});
        document.querySelector('[data-studio="ruler"]').addEventListener('pointerdown',
            () => { window.__click = performance.now(); }, {capture: true});"""

    def one_click(driver, session, fraction, timeout):
        ruler = driver.find_element(By.CSS_SELECTOR, '[data-studio="ruler"]')
        driver.execute_script("window.__frames = []; window.__click = null;")
        width = ruler.size["width"]
        ActionChains(driver).move_to_element_with_offset(ruler, int(width * (fraction - 0.5)), 0).click().perform()
        end = time.monotonic() + timeout
        target = None
        while time.monotonic() < end:
            status = session.status()
            if not status["seeking"] and target is None and status["time"] > 0:
                target = status["frame"]
            if target is not None:
                frames = driver.execute_script("return [window.__click, window.__frames];")
                shown = [t for t, f in frames[1] if f == target]
                if shown and frames[0] is not None:
                    return (shown[0] - frames[0]) / 1000.0, target / 60.0
            time.sleep(0.02)
        raise TimeoutError("no frame after the click at %.2f of the ruler" % fraction)

    places = (0.1, 0.45, 0.7, 0.9)
    print()
    print("from a click on the ruler to that frame in the page's viewer (seconds):")
    print("| | " + " | ".join("%d %% of the ruler" % (p * 100) for p in places) + " |")
    print("|---|" + "---|" * len(places))
    for mode in ("cold", "warm"):
        row = []
        for place in places:
            extra = ["--no-cache"]
            session = Session(lamina, toml, extra, data=show)
            driver = browser()
            try:
                driver.get(session.url)
                time.sleep(2)
                driver.execute_script(watch)
                if mode == "warm":
                    while not session.status()["checkpoints"]["warm"]:
                        time.sleep(0.5)
                seconds, at = one_click(driver, session, place, 120)
                row.append("%.3f (at %.1f s)" % (seconds, at))
            finally:
                driver.quit()
                session.close()
        print("| %s | %s |" % (mode, " | ".join(row)))


SLIDER_SHOW = """tempo = 120

[[effect]]
name = "clear"
type = "clear-colour"

[[event]]
name = "background"   # the whole frame is this colour
effect = "clear"
start = 0.0
duration = 100.0
layer = 1
colour = [0.5, 0.2, 0.3, 1.0]
"""

# In the page: each move of the slider and each frame shown, on the page's clock, with the red
# of the frame's centre; and the edits the page's queue sends.
SLIDER_WATCH = """
    const done = arguments[arguments.length - 1];
    window.__moves = [];
    window.__shown = [];
    window.__edits = 0;
    const v = document.querySelector('[data-studio="viewer"]');
    const g = v.getContext('2d', {willReadFrequently: true});
    new MutationObserver(() => {
        const px = g.getImageData(v.width >> 1, v.height >> 1, 1, 1).data;
        window.__shown.push([performance.now(), px[0]]);
    }).observe(v, {attributes: true, attributeFilter: ['data-frame']});
    import('/js/edit_queue.js').then((m) => {
        const queue = m.editQueue();
        const command = queue.hooks.command;
        queue.hooks.command = (cmd, fields) => { window.__edits += 1; return command(cmd, fields); };
        done(true);
    });"""

# Sets the slider as a drag does (input), optionally ending the gesture (change).
SLIDER_MOVE = """
    const [value, end] = arguments;
    const s = document.querySelector('[data-studio="inspector"] [data-param="colour[0]"]');
    s.value = String(value);
    window.__moves.push([performance.now(), value]);
    s.dispatchEvent(new Event('input', {bubbles: true}));
    if (end) s.dispatchEvent(new Event('change', {bubbles: true}));"""


def slider_latency(lamina, moves):
    slider_run(lamina, moves, "a show of one clear colour, at 5 s (the frame's centre read)", SLIDER_SHOW, None, 0, 5,
               read_red=True)
    here_show = os.path.join(here, "..", "content", "show.toml")
    data = os.path.join(here, "..", "build", "show")
    if os.path.isdir(os.path.join(data, "data")):
        with open(here_show) as f:
            text = f.read()
        slider_run(lamina, moves, "the shipped show, knots-background at 18 s (the first new picture)", text, data,
                   "knots-background", 18, read_red=False)


def slider_run(lamina, moves, title, show_text, data, event, at_time, read_red):
    try:
        from selenium.webdriver.common.by import By
    except ImportError:
        print("no selenium: the slider figures are skipped")
        return
    folder = tempfile.mkdtemp(prefix="studio-slider-bench-")
    if data is None:
        os.mkdir(os.path.join(folder, "data"))
    toml = os.path.join(folder, "show.toml")
    with open(toml, "w") as f:
        f.write(show_text)
    session = Session(lamina, toml, ["--at", str(at_time)], data=data)
    driver = bench_browser()
    try:
        driver.get(session.url)
        deadline = time.monotonic() + 60
        while not driver.find_elements(By.CSS_SELECTOR, '[data-event] .tl-event-body'):
            assert time.monotonic() < deadline, "no events drawn"
            time.sleep(0.1)
        if not isinstance(event, int):
            import json
            _, _, body = http(session.port, "GET", "/api/show?token=" + session.token)
            event = next(e["index"] for e in json.loads(body)["events"] if e["name"] == event)
        # Selected as a click on its bar does (the bar may be a pixel wide at this zoom).
        driver.execute_script("import('/js/store.js').then((m) => m.select([arguments[0]]));", event)
        while not driver.find_elements(By.CSS_SELECTOR, '[data-studio="inspector"] [data-param="colour[0]"]'):
            assert time.monotonic() < deadline, "no inspector"
            time.sleep(0.1)
        driver.set_script_timeout(30)
        driver.execute_async_script(SLIDER_WATCH)
        time.sleep(1)

        def shown_after(at, red, timeout=10):
            end = time.monotonic() + timeout
            while time.monotonic() < end:
                for t, r in driver.execute_script("return window.__shown;"):
                    # A paused session sends a frame only when its picture changed.
                    if t >= at and (not read_red or abs(r - red) <= 6):
                        return t
                time.sleep(0.005)
            raise TimeoutError("no frame with red %d" % red)

        # Single moves, each a gesture of its own, values far enough apart to tell in a JPEG.
        values = [round(0.15 + (i * 0.37) % 0.7, 2) for i in range(moves)]
        latencies = []
        for value in values:
            driver.execute_script("window.__shown = [];")
            driver.execute_script(SLIDER_MOVE, value, True)
            at = driver.execute_script("return window.__moves[window.__moves.length - 1][0];")
            latencies.append(shown_after(at, value * 255) - at)
            time.sleep(0.15)
        # A drag without a pause: a move every 16 ms for 3 s, one gesture.
        edits_before = driver.execute_script("return window.__edits;")
        start = time.monotonic()
        i = 0
        while time.monotonic() - start < 3.0:
            driver.execute_script(SLIDER_MOVE, round(0.2 + 0.6 * ((i * 7) % 100) / 100, 2), False)
            i += 1
            time.sleep(0.016)
        last = 0.93
        time.sleep(0.3)
        driver.execute_script("window.__shown = [];")
        driver.execute_script(SLIDER_MOVE, last, True)
        at = driver.execute_script("return window.__moves[window.__moves.length - 1][0];")
        end_lag = shown_after(at, last * 255) - at
        drag_seconds = time.monotonic() - start
        edits = driver.execute_script("return window.__edits;") - edits_before
        print()
        print("from a move of a colour slider to the frame with its value in the page's viewer (ms), %s:" % title)
        print("| moves | median | worst | drag: moves sent | drag: file writes per second | drag end to its frame (ms) |")
        print("|---|---|---|---|---|---|")
        print("| %d | %.1f | %.1f | %d | %.1f | %.1f |" % (
            len(latencies), statistics.median(latencies), max(latencies), i + 1, edits / drag_seconds, end_lag))
    finally:
        driver.quit()
        session.close()
        shutil.rmtree(folder, ignore_errors=True)


def bench_browser():
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1600,1000",
                 "--user-data-dir=" + tempfile.mkdtemp(prefix="studio-bench-")):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("lamina")
    parser.add_argument("show", help="the shipped show's folder (build/show)")
    parser.add_argument("--seconds", type=float, default=10.0, help="seconds measured per row (default 10)")
    parser.add_argument("--no-browser", action="store_true", help="only the cost and the frame rate")
    parser.add_argument("--moves", type=int, default=50, help="slider moves timed (default 50)")
    parser.add_argument("--only-slider", action="store_true", help="only the slider figures")
    args = parser.parse_args()
    toml = os.path.join(here, "..", "content", "show.toml")
    os.environ["XDG_CACHE_HOME"] = tempfile.mkdtemp(prefix="studio-bench-cache-")
    if args.only_slider:
        slider_latency(args.lamina, args.moves)
        return
    cost(args.lamina, args.show, toml, args.seconds)
    if not args.no_browser:
        click_latency(args.lamina, args.show, toml)
        slider_latency(args.lamina, args.moves)


if __name__ == "__main__":
    main()
