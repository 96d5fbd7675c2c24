"""The studio's sync-track grid and animator curves in Debian's Chromium, headless, against
`lamina live --headless --studio` on a show whose one shader paints a sync track's value as
its green: keys typed in the grid land in data/sync/NAME.track, and a player started afresh
on that file shows the same frames as the session; /api/curves/N is what `lamina script
curve` prints for the same animators; a curve key dragged on the page moves only that key in
the TOML; undo and redo give the track file its exact bytes back.

    studio_tracks_test.py LAMINA [CHROMIUM CHROMEDRIVER]
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "live"))
from studio_client import Session, WebSocket, http  # noqa: E402
from png_pixel import pixel  # noqa: E402
from studio_page_test import LAMINA, browser, wait_for  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.common.exceptions import StaleElementReferenceException  # noqa: E402

# 120 beats a minute at 4 rows a beat: row r plays at r / 8 s.
SHOW = """tempo = 120

[[effect]]
name = "tracks"
type = "sync-tracks"
text = ["Track=title:lift", "Track=fade", "Rows Per Beat=4"]

[[effect]]
name = "tint"
type = "shader"
text = ["Fragment=data/tint.frag", "Uniform=level:float", "Uniform=colour:vec3"]

[[event]]
effect = "tracks"
start = 0
duration = 60
layer = 0

[[event]]
name = "screen"
effect = "tint"
start = 0
duration = 8
layer = 1

# the green of the picture
[[animator]]
event = "screen"
param = "level"
base = 0
scale = 1
sync = { mode = 1, channel = "track:title:lift", scale = 1 }

[[animator]]
event = "screen"
param = "colour[2]"
base = 0.5
scale = 1
sine = { mode = 1, frequency = 0.5, amplitude = 0.25, phase = 0, offset = 0 }
random = { mode = 1, min = 0, max = 0.1 }

[[animator]]
event = "screen"
param = "colour[0]"
base = 0
scale = 1
[animator.curve]
mode = 1
edge = 0
keys = [[0.0, 0.0], [2.0, 0.8], [5.0, 0.25], [8.0, 0.5]]  # red rises, falls and settles
"""

TINT = """uniform float level;
uniform vec3 colour;
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    fragColor = vec4(colour.x, level, colour.z, 1.0);
}
"""

INTERPOLATIONS = ["step", "linear", "smooth", "ramp"]


def read_track(path):
    """The keys of a track file as (row, value, interpolation) in the players' format."""
    with open(path, "rb") as f:
        data = f.read()
    (count,) = struct.unpack("<i", data[:4])
    assert len(data) == 4 + 9 * count, "bytes after the keys"
    return [struct.unpack("<ifB", data[4 + 9 * i:13 + 9 * i]) for i in range(count)]


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


class StudioTracks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="studio-tracks-")
        os.environ["XDG_CACHE_HOME"] = os.path.join(cls.dir, "cache")
        os.mkdir(os.path.join(cls.dir, "data"))
        cls.toml = os.path.join(cls.dir, "show.toml")
        with open(cls.toml, "w") as f:
            f.write(SHOW)
        with open(os.path.join(cls.dir, "data", "tint.frag"), "w") as f:
            f.write(TINT)
        cls.session = Session(LAMINA, cls.toml)
        cls.track_file = os.path.join(cls.dir, "data", "sync", "title-3Alift.track")

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def api(self, name):
        status, _, body = http(self.session.port, "GET", "/api/%s?token=%s" % (name, self.session.token))
        self.assertEqual(status, 200, body)
        return json.loads(body)

    def socket(self):
        ws = WebSocket(self.session.port, "/ws?token=" + self.session.token,
                       {"Origin": "http://" + self.session.host})
        self.addCleanup(ws.close)
        return ws

    def clear_track(self, ws, name):
        for track in self.api("tracks")["tracks"]:
            if track["name"] == name:
                for key in track["keys"]:
                    self.assertTrue(ws.reply_to({"cmd": "track-delete-key", "track": name, "row": key["row"]})["ok"])

    def open_page(self):
        driver = browser(self.dir)
        self.addCleanup(driver.quit)
        driver.get(self.session.url)
        wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, "[data-event]"), what="the events drawn")
        return driver

    def greens(self, session, times):
        """The green of the middle of the session's shot at each time."""
        out = []
        for t in times:
            self.assertTrue(session.ask("seek %g" % t).startswith("ok"))
            shot = os.path.join(self.dir, "green.png")
            self.assertTrue(session.ask("shot " + shot).startswith("ok"))
            out.append(pixel(shot, 400, 300)[1])
        return out

    def test_keys_typed_in_the_grid_reach_the_track_file_and_the_frame(self):
        self.clear_track(self.socket(), "title:lift")
        driver = self.open_page()
        driver.find_element(By.CSS_SELECTOR, '[data-dock="tracks"]').click()
        view = driver.find_element(By.CSS_SELECTOR, '[data-studio="tracks"]')
        self.assertEqual([e.text for e in view.find_elements(By.CSS_SELECTOR, ".tk-header [title]")],
                         ["title:lift", "fade"])
        cell = lambda row: view.find_element(  # noqa: E731
            By.CSS_SELECTOR, '[data-track="title:lift"][data-row="%d"]' % row)

        def click(row):
            # The rows are built anew as keys arrive: a cell found may be gone a moment later.
            for _ in range(20):
                try:
                    return cell(row).click()
                except StaleElementReferenceException:
                    pass
            raise AssertionError("row %d kept changing" % row)
        grid = view.find_element(By.CSS_SELECTOR, ".tk-grid")

        # A value typed on row 4, made linear with I; another on row 12; one typed on row 20
        # and deleted again.
        click(4)
        ActionChains(driver).send_keys("0.75", Keys.ENTER).perform()
        wait_for(lambda: os.path.exists(self.track_file) and read_track(self.track_file) == [(4, 0.75, 0)],
                 what="the first key in the file")
        ActionChains(driver).send_keys(Keys.ARROW_UP, "i").perform()
        wait_for(lambda: read_track(self.track_file) == [(4, 0.75, 1)], what="the key made linear")
        click(12)
        ActionChains(driver).send_keys("0.25", Keys.ENTER).perform()
        # The cursor went on to row 13; the grid scrolls with it to row 20.
        ActionChains(driver).send_keys(*[Keys.ARROW_DOWN] * 7, "1", Keys.ENTER, Keys.ARROW_UP, Keys.DELETE).perform()
        wait_for(lambda: read_track(self.track_file) == [(4, 0.75, 1), (12, 0.25, 0)],
                 what="the keys of rows 4 and 12 alone in the file (%s)" % read_track(self.track_file))
        def shown():
            try:
                return (cell(20).text == "·" and cell(12).text == "0.25"
                        and driver.execute_script("return document.querySelector("
                                                  "'[data-track=\"title:lift\"][data-row=\"4\"]')?.dataset.interp")
                        in ("linear", None))
            except StaleElementReferenceException:
                return False
        wait_for(shown, what="the grid to show the file's keys")
        self.assertEqual(grid, driver.switch_to.active_element)

        # Animators run before the effects of a frame, so the level is the channel the frame
        # before wrote: rows 1.87 (before the first key), 7.87 (on the linear ramp from 0.75
        # to 0.25) and 15.87 (after the last).
        times = [0.25, 1.0, 2.0]
        values = [0.75, 0.75 - 0.5 * ((1.0 - 1 / 60) * 8 - 4) / 8, 0.25]
        live = self.greens(self.session, times)
        for green, value in zip(live, values):
            self.assertLessEqual(abs(green - value * 255), 1.5, (live, values))
        # A player that reads the file afresh shows the same frames.
        fresh = Session(LAMINA, self.toml)
        try:
            self.assertEqual(self.greens(fresh, times), live)
        finally:
            fresh.close()

    def test_a_key_dragged_on_the_track_curve_moves_in_the_file(self):
        ws = self.socket()
        self.clear_track(ws, "title:lift")
        for row, value in ((4, 0.75), (12, 0.25)):
            self.assertTrue(ws.reply_to({"cmd": "track-set-key", "track": "title:lift", "row": row, "value": value,
                                         "interp": "smooth"})["ok"])
        driver = self.open_page()
        driver.find_element(By.CSS_SELECTOR, '[data-dock="tracks"]').click()
        canvas = driver.find_element(By.CSS_SELECTOR, '[data-studio="tracks"] [data-studio="track-curve"]')
        points = wait_for(lambda: (lambda k: k if k and len(json.loads(k)) == 2 else None)(
            canvas.get_attribute("data-keys")), what="the two keys drawn")
        (_, x, y) = json.loads(points)[1]
        row_width = float(canvas.get_attribute("data-row-width"))
        width, height = canvas.size["width"], canvas.size["height"]
        ActionChains(driver).move_to_element_with_offset(canvas, x - width // 2, y - height // 2).click_and_hold() \
            .move_by_offset(int(row_width * 4), 0).move_by_offset(int(row_width * 4), 0).release().perform()
        keys = wait_for(lambda: (lambda k: k if k[1][0] != 12 else None)(read_track(self.track_file)),
                        what="the key to move in the file")
        self.assertEqual(keys[0], (4, 0.75, 2))
        self.assertLessEqual(abs(keys[1][0] - 20), 1, keys)
        self.assertLess(abs(keys[1][1] - 0.25), 0.05, keys)
        self.assertEqual(keys[1][2], 2)

    def test_undo_and_redo_give_the_track_file_its_bytes_back(self):
        ws = self.socket()
        self.clear_track(ws, "title:lift")
        states = []  # the file's bytes after each key
        for row, value in ((4, 0.75), (8, 0.5)):
            self.assertTrue(ws.reply_to({"cmd": "track-set-key", "track": "title:lift", "row": row, "value": value})["ok"])
            with open(self.track_file, "rb") as f:
                states.append(f.read())
        self.assertEqual(read_track(self.track_file), [(4, 0.75, 0), (8, 0.5, 0)])
        driver = self.open_page()
        undo = driver.find_element(By.CSS_SELECTOR, '[data-edit="undo"]')
        redo = driver.find_element(By.CSS_SELECTOR, '[data-edit="redo"]')

        def file_is(expected):
            with open(self.track_file, "rb") as f:
                return f.read() == expected
        # The buttons follow the history the status counts, the track keys' steps among them.
        wait_for(lambda: undo.is_enabled(), what="undo enabled by the status")
        undo.click()
        wait_for(lambda: file_is(states[0]), what="the file's bytes before the second key")
        self.assertEqual([k["row"] for k in self.api("tracks")["tracks"][0]["keys"]], [4])
        wait_for(lambda: redo.is_enabled(), what="redo enabled")
        redo.click()
        wait_for(lambda: file_is(states[1]), what="the file's bytes with both keys")
        self.assertEqual([k["row"] for k in self.api("tracks")["tracks"][0]["keys"]], [4, 8])

        # Saved from elsewhere: the undo is refused, saying so, and the file keeps what was saved.
        saved = struct.pack("<iifB", 1, 2, 0.125, 0)
        with open(self.track_file, "wb") as f:
            f.write(saved)
        undo.click()
        notice = lambda: driver.find_element(By.CSS_SELECTOR, '[data-studio="notice"]').text  # noqa: E731
        wait_for(lambda: "changed on disk" in notice(), what="the refusal on the page")
        self.assertIn("title:lift", notice())
        self.assertTrue(file_is(saved))
        with open(self.track_file, "wb") as f:
            f.write(states[1])

    def test_the_curves_are_what_lamina_script_curve_prints(self):
        ws = self.socket()
        self.clear_track(ws, "title:lift")
        self.assertTrue(ws.reply_to({"cmd": "track-set-key", "track": "title:lift", "row": 0, "value": 0.3})["ok"])
        curves = self.api("curves/1")
        self.assertEqual([(a["index"], a["param"]) for a in curves["animators"]],
                         [(0, "level"), (1, "colour[2]"), (2, "colour[0]")])
        self.assertEqual(curves["animators"][2]["curve"],
                         {"mode": 1, "edge": 0, "keys": [[0, 0], [2, 0.8], [5, 0.25], [8, 0.5]]})
        demo = os.path.join(self.dir, "show.lamina")
        subprocess.run([LAMINA, "script", "compile", self.toml, "-o", demo], check=True, timeout=60)
        for animator in curves["animators"]:
            with self.subTest(animator["param"]):
                run = subprocess.run([LAMINA, "script", "curve", demo, "--animator", str(animator["index"]),
                                      "--from", "0", "--to", str(curves["duration"]), "--step", str(curves["step"]),
                                      "--sync", "1024=0.3"], check=True, capture_output=True, text=True, timeout=60)
                printed = [f32(float(line.split(",")[1])) for line in run.stdout.split()[1:]]
                self.assertEqual(len(printed), 1601)
                self.assertEqual([f32(v) for v in animator["values"]], printed)

    def test_a_curve_key_dragged_moves_that_key_alone_in_the_toml(self):
        with open(self.toml, "rb") as f:
            before = f.read()
        driver = self.open_page()
        choose = driver.find_element(By.CSS_SELECTOR, '[data-studio="curves"] select')
        driver.execute_script("arguments[0].value = '1'; arguments[0].dispatchEvent(new Event('change'));", choose)
        lane = wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, '[data-studio="curves"] [data-animator="2"] canvas'),
                        what="the keyed animator's lane")[0]
        # The key at 2 s, 0.8 in the lane's own scale, dragged a second on.
        point = driver.execute_script("""
            const c = arguments[0], r = c.getBoundingClientRect();
            const lo = 0 - 0.08, hi = 0.8 + 0.08, left = 44, right = 10, top = 6, bottom = 16;
            return [left + (2 / 8) * (r.width - left - right) - r.width / 2,
                    top + (1 - (0.8 - lo) / (hi - lo)) * (r.height - top - bottom) - r.height / 2,
                    (r.width - left - right) / 8];""", lane)
        x, y, per_second = point
        # In steps with pauses, so that edits land and the show reloads while the key is held.
        drag = ActionChains(driver).move_to_element_with_offset(lane, int(x), int(y)).click_and_hold()
        for _ in range(5):
            drag = drag.move_by_offset(int(per_second / 5), 0).pause(0.15)
        drag.release().perform()

        def moved():
            with open(self.toml, "rb") as f:
                text = f.read()
            return text if text != before else None
        after = wait_for(moved, what="show.toml to change")
        old_line = b"keys = [[0.0, 0.0], [2.0, 0.8], [5.0, 0.25], [8.0, 0.5]]"
        self.assertIn(old_line, before)
        head, tail = before.split(old_line)
        self.assertTrue(after.startswith(head) and after.endswith(tail), after.decode())
        keys = json.loads(after[len(head):len(after) - len(tail)].decode().split("=", 1)[1])
        self.assertEqual([keys[0], keys[2], keys[3]], [[0, 0], [5, 0.25], [8, 0.5]])
        self.assertAlmostEqual(keys[1][0], 3.0, delta=0.1)
        self.assertAlmostEqual(keys[1][1], 0.8, delta=0.02)
        # The session plays the new keys: its curve passes through the moved one.
        curves = wait_for(lambda: (lambda c: c if c["animators"][2]["curve"]["keys"][1] != [2, 0.8] else None)(
            self.api("curves/1")), what="the curves to follow the edit")
        self.assertEqual(curves["animators"][2]["curve"]["keys"], keys)
        at = round(keys[1][0] / curves["step"])
        self.assertAlmostEqual(curves["animators"][2]["values"][at], keys[1][1], delta=0.01)
        # Put back whole, as an editor saves, so that no reload reads half of it.
        with open(self.toml + ".new", "wb") as f:
            f.write(before)
        os.replace(self.toml + ".new", self.toml)
        wait_for(lambda: self.api("curves/1")["animators"][2]["curve"]["keys"][1] == [2, 0.8],
                 what="the session to read the old text back")


if __name__ == "__main__":
    unittest.main(verbosity=2)
