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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("lamina")
    parser.add_argument("show", help="the shipped show's folder (build/show)")
    parser.add_argument("--seconds", type=float, default=10.0, help="seconds measured per row (default 10)")
    parser.add_argument("--no-browser", action="store_true", help="only the cost and the frame rate")
    args = parser.parse_args()
    toml = os.path.join(here, "..", "content", "show.toml")
    os.environ["XDG_CACHE_HOME"] = tempfile.mkdtemp(prefix="studio-bench-cache-")
    cost(args.lamina, args.show, toml, args.seconds)
    if not args.no_browser:
        click_latency(args.lamina, args.show, toml)


if __name__ == "__main__":
    main()
