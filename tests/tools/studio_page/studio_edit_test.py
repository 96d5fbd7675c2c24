"""The studio's edits in Debian's Chromium, headless, against `lamina live --headless --studio`
on a small commented show: a slider drag changes the TOML at that value only and the next shot
shows the colour; a bar dragged a beat later moves its start by exactly a beat, and several
bars selected (Shift-click, a box) move in one edit; a text line that does not compile is
refused with the compiler's message; events added, duplicated and deleted; undo gives the
file's bytes back; an edit made after the file changed on disk is refused with nothing lost;
markers are added, renamed, jumped to and deleted from the page.

    studio_edit_test.py LAMINA [CHROMIUM CHROMEDRIVER]
"""
import json
import os
import shutil
import struct
import sys
import tempfile
import tomllib
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import studio_page_test as page  # noqa: E402  (reads LAMINA, CHROMIUM and DRIVER from argv)
from studio_client import Session, http  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.common.exceptions import StaleElementReferenceException  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

wait_for = page.wait_for

SHOW = """# A fixture for the studio's edits: every comment here must survive them.
tempo = 120   # half-second beats

[[effect]]
name = "clear"   # the background
type = "clear-colour"

[[effect]]
name = "fade"
type = "fade"

[[effect]]
name = "wash"
type = "shader"
text = ["Fragment=data/wash.frag"]   # its Uniform= lines would name parameters

[[event]]
name = "background"
effect = "clear"
start = 0.0
duration = 60.0
layer = 1
colour = [0.1, 0.2, 0.3, 1.0]   # dark blue; the slider test moves colour[0]

# The flash the drag test moves.
[[event]]
name = "flash"
effect = "fade"
start = 4.0   # on a beat
duration = 2.0
layer = 3
colour = [1.0, 1.0, 1.0]
alpha = 0.0

[[event]]
name = "wash"
effect = "wash"
start = 0.0
duration = 2.0
layer = 8

[[animator]]
event = "flash"
param = "alpha"   # driven: read-only in the inspector
base = 0.0
"""


WASH = """void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    fragColor = vec4(0.0);
}
"""


def fnv1a64(data):
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


def png_pixel(path, x, y):
    """The RGB of one pixel of an 8-bit RGB or RGBA PNG, without interlacing."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + n
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    previous = bytearray(stride)
    for row in range(y + 1):
        kind, line = raw[row * (stride + 1)], bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
    return tuple(previous[x * channels:x * channels + 3])


class StudioEdits(unittest.TestCase):
    """Each test on a session of its own, on the fixture show in a folder of its own."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="studio-edit-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        os.environ["XDG_CACHE_HOME"] = os.path.join(self.dir, "cache")
        self.toml = os.path.join(self.dir, "show.toml")
        os.mkdir(os.path.join(self.dir, "data"))
        with open(os.path.join(self.dir, "data", "wash.frag"), "w") as f:
            f.write(WASH)
        self.write(SHOW)
        self.session = Session(page.LAMINA, self.toml)
        self.addCleanup(self.session.close)
        self.driver = page.browser(self.dir)
        self.addCleanup(self.driver.quit)
        self.driver.get(self.session.url)
        wait_for(lambda: self.driver.find_elements(By.CSS_SELECTOR, "[data-event]"), what="the events drawn")

    def write(self, text):
        with open(self.toml, "wb") as f:
            f.write(text.encode())

    def read(self):
        with open(self.toml, "rb") as f:
            return f.read()

    def wait_for_file(self, expected, what):
        """Until show.toml holds exactly these bytes."""
        expected = expected.encode() if isinstance(expected, str) else expected
        try:
            wait_for(lambda: self.read() == expected, timeout=15, what=what)
        except AssertionError:
            self.assertEqual(self.read().decode(), expected.decode(), what)

    def on_bar(self, index, gesture):
        """gesture(chain, bar) on event index's bar; again when the timeline drew its bars anew
        (a new view or show) between finding the bar and the gesture."""
        for attempt in range(5):
            try:
                bar = self.driver.find_element(By.CSS_SELECTOR, '[data-event="%d"] .tl-event-body' % index)
                gesture(ActionChains(self.driver), bar).perform()
                return
            except StaleElementReferenceException:
                if attempt == 4:
                    raise

    def select_event(self, index):
        self.on_bar(index, lambda chain, bar: chain.move_to_element(bar).click())
        heading = "INSPECTOR · EVENT %d" % index
        wait_for(lambda: self.control("h2").text.upper() == heading and self.control("input"),
                 what="the inspector for event %d" % index)

    def control(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, '[data-studio="inspector"] ' + css)

    def keys(self, *keys, modifiers=()):
        chain = ActionChains(self.driver)
        for m in modifiers:
            chain.key_down(m)
        chain.send_keys(*keys)
        for m in reversed(modifiers):
            chain.key_up(m)
        chain.perform()

    def notice(self):
        return self.driver.find_element(By.CSS_SELECTOR, '[data-studio="notice"]').text

    def test_the_hash_the_page_edits_against_is_that_of_the_files_bytes(self):
        status, _, body = http(self.session.port, "GET", "/api/show?token=" + self.session.token)
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body)["source_hash"], fnv1a64(SHOW.encode()))

    def test_a_slider_drag_changes_only_that_value_and_the_next_shot_shows_it(self):
        self.select_event(0)
        self.assertEqual([c.get_attribute("data-param") for c in self.driver.find_elements(
            By.CSS_SELECTOR, '[data-studio="inspector"] input[type="range"]')],
            ["colour[0]", "colour[1]", "colour[2]", "colour[3]"])
        slider = self.control('[data-param="colour[0]"]')
        width = slider.size["width"]
        # Pressed at the middle, then dragged to about four fifths in small moves.
        chain = ActionChains(self.driver).click_and_hold(slider)
        for _ in range(12):
            chain.move_by_offset(int(width * 0.025), 0).pause(0.03)
        chain.release().perform()
        value = slider.get_attribute("value")
        self.assertGreater(float(value), 0.7)
        expected = SHOW.replace("colour = [0.1, 0.2, 0.3, 1.0]", "colour = [%s, 0.2, 0.3, 1.0]" % value)
        self.wait_for_file(expected, "colour[0] = %s in the file, nothing else changed" % value)

        self.assertEqual(self.session.ask("seek 5"), "ok")
        shot = os.path.join(self.dir, "shot.png")
        self.assertTrue(self.session.ask("shot " + shot).startswith("ok"))
        r, g, b = png_pixel(shot, 400, 300)
        for got, want in ((r, float(value)), (g, 0.2), (b, 0.3)):
            self.assertLessEqual(abs(got - want * 255), 2, (r, g, b, value))
        # The page's own viewer shows it too (a JPEG: a little off).
        centre = wait_for(lambda: (lambda px: px if abs(px[0] - float(value) * 255) <= 8 else None)(
            self.driver.execute_script(
                "const v = document.querySelector('[data-studio=\"viewer\"]');"
                "return [...v.getContext('2d').getImageData(v.width / 2, v.height / 2, 1, 1).data];")),
            what="the viewer to show the new colour")
        self.assertLessEqual(abs(centre[1] - 51), 8, centre)

        # The whole drag is one step: one undo gives the file's bytes back.
        self.driver.execute_script("document.activeElement.blur();")
        self.keys("z", modifiers=(Keys.CONTROL,))
        self.wait_for_file(SHOW, "the bytes before the drag")

    def test_a_bar_dragged_a_beat_later_moves_its_start_by_exactly_a_beat_and_undo_restores_it(self):
        d = self.driver
        px_per_beat = self.zoom_on_flash()
        # Two beats, called off with Escape before the release: nothing moves (else the drag
        # below would land on 5.5).
        self.on_bar(1, lambda chain, bar: chain.move_to_element(bar).click_and_hold()
                    .move_by_offset(int(px_per_beat * 2), 0).pause(0.05).send_keys(Keys.ESCAPE).release())
        self.assertFalse(d.find_elements(By.CSS_SELECTOR, ".tl-ghost"))
        # A little past a beat: it snaps back onto the beat.
        self.on_bar(1, lambda chain, bar: chain.move_to_element(bar).click_and_hold()
                    .move_by_offset(int(px_per_beat / 2), 0).pause(0.05)
                    .move_by_offset(int(px_per_beat / 2) + 3, 0).pause(0.05).release())
        moved = SHOW.replace("start = 4.0   # on a beat", "start = 4.5   # on a beat")
        self.wait_for_file(moved, "start = 4.5, nothing else changed")
        # The file is written before the session reloads it: its show follows a moment later.
        def shown():
            _, _, body = http(self.session.port, "GET", "/api/show?token=" + self.session.token)
            return [(e["start"], e["layer"]) for e in json.loads(body)["events"]]
        wait_for(lambda: shown() == [(0, 1), (4.5, 3), (0, 8)], what="the session's show with the move")

        d.find_element(By.CSS_SELECTOR, '[data-edit="undo"]').click()
        self.wait_for_file(SHOW, "the bytes before the drag")
        d.execute_script("document.activeElement.blur();")
        self.keys("z", modifiers=(Keys.CONTROL, Keys.SHIFT))
        self.wait_for_file(moved, "the drag again")

    def zoom_on_flash(self):
        """Zoomed in around the flash (4 s to 6 s), so a beat is many pixels; pixels per beat."""
        d = self.driver
        d.execute_script("""
            const bar = document.querySelector('[data-event="1"] .tl-event-body').getBoundingClientRect();
            const lane = document.querySelector('.tl-events-lane');
            for (let i = 0; i < 3; i++)
                lane.dispatchEvent(new WheelEvent('wheel', {deltaY: -500, clientX: bar.left, clientY: bar.top + 4,
                                                             bubbles: true, cancelable: true}));""")
        return wait_for(lambda: (lambda w: w / 4 if w > 120 else None)(d.execute_script(
            "return document.querySelector('[data-event=\"1\"] .tl-event-body').getBoundingClientRect().width;")),
            what="the timeline zoomed in")

    def test_several_bars_selected_move_together_in_one_edit_and_one_undo(self):
        d = self.driver
        px_per_beat = self.zoom_on_flash()
        self.select_event(1)
        self.on_bar(0, lambda chain, bar: chain.key_down(Keys.SHIFT).move_to_element(bar).click().key_up(Keys.SHIFT))
        wait_for(lambda: len(d.find_elements(By.CSS_SELECTOR, ".tl-event.selected")) == 2, what="two selected")
        self.on_bar(1, lambda chain, bar: chain.move_to_element(bar).click_and_hold()
                    .move_by_offset(int(px_per_beat / 2), 0).pause(0.05)
                    .move_by_offset(int(px_per_beat / 2) + 3, 0).pause(0.05).release())
        moved = SHOW.replace("start = 4.0   # on a beat", "start = 4.5   # on a beat") \
                    .replace("start = 0.0\n", "start = 0.5\n", 1)
        self.wait_for_file(moved, "both starts a beat later")
        d.execute_script("document.activeElement.blur();")
        self.keys("z", modifiers=(Keys.CONTROL,))
        self.wait_for_file(SHOW, "one undo for the move of both")

    def test_a_text_line_that_does_not_compile_is_refused_with_the_compilers_message(self):
        self.select_event(2)
        self.assertEqual(self.control('[data-text-line="0"]').get_attribute("value"), "Fragment=data/wash.frag")
        self.driver.find_element(By.XPATH, '//*[@data-studio="inspector"]//button[text()="+ line"]').click()
        line = self.control('[data-text-line="1"]')
        line.send_keys("Uniform=tint", Keys.ENTER)
        message = self.control('[data-inspector="message"]')
        wait_for(lambda: "expected NAME:float" in message.text, what="the compiler's message")
        self.assertIn("show.toml:", message.text)
        self.assertEqual(self.read(), SHOW.encode())
        self.assertEqual(line.get_attribute("value"), "Uniform=tint")
        line.send_keys(Keys.END, ":vec3", Keys.ENTER)
        self.wait_for_file(SHOW.replace('text = ["Fragment=data/wash.frag"]',
                                        'text = ["Fragment=data/wash.frag", "Uniform=tint:vec3"]'), "the uniform's line")
        wait_for(lambda: self.driver.find_elements(By.CSS_SELECTOR, '[data-studio="inspector"] [data-param="tint[2]"]'),
                 what="the uniform as a parameter")

    def test_duplicate_and_delete_and_each_undone(self):
        self.select_event(0)
        self.driver.execute_script("document.activeElement.blur();")
        self.keys("d", modifiers=(Keys.CONTROL,))
        events = lambda: self.read().count(b"[[event]]")  # noqa: E731
        wait_for(lambda: events() == 4, what="a copy of the event")
        copied = tomllib.loads(self.read().decode())["event"]
        # Right after the original, under a name of its own.
        self.assertEqual([e["name"] for e in copied][2:], ["flash", "wash"])
        self.assertNotEqual(copied[1]["name"], "background")
        self.assertEqual({**copied[1], "name": "background"}, copied[0])
        wait_for(lambda: self.control("h2").text.upper() == "INSPECTOR · EVENT 1", what="the copy selected")
        self.keys(Keys.DELETE)
        wait_for(lambda: events() == 3, what="the copy deleted")
        self.assertEqual(tomllib.loads(self.read().decode()), tomllib.loads(SHOW))
        self.keys("z", modifiers=(Keys.CONTROL,))
        wait_for(lambda: events() == 4, what="the delete undone")
        self.keys("z", modifiers=(Keys.CONTROL,))
        self.wait_for_file(SHOW, "the copy undone")

    def test_a_box_selects_the_bars_it_meets_and_a_new_event_goes_after_its_layers_last(self):
        d = self.driver
        px_per_beat = self.zoom_on_flash()
        rows = d.execute_script("""
            return [...document.querySelectorAll('.tl-events [data-layer]')].map((g) => {
                const r = g.getBoundingClientRect(); return [Number(g.dataset.layer), r.top, r.bottom]; });""")
        top = {layer: (a, b) for layer, a, b in rows}
        flash = d.execute_script("return document.querySelector('[data-event=\"1\"] .tl-event-body')"
                                 ".getBoundingClientRect().left;")
        lane = d.find_element(By.CSS_SELECTOR, ".tl-events-lane")
        box = lane.rect
        # From the empty row 4 just before the flash up into row 1, a beat on: the background
        # (row 1) and the flash (row 3), not the wash (row 8, 0 s to 2 s).
        middle = lambda layer: (top[layer][0] + top[layer][1]) / 2  # noqa: E731
        x0 = flash - px_per_beat / 2 - box["x"]
        y0 = middle(4) - box["y"]
        ActionChains(d).move_to_element_with_offset(lane, int(x0 - box["width"] / 2), int(y0 - box["height"] / 2)) \
            .key_down(Keys.SHIFT).click_and_hold().move_by_offset(int(px_per_beat), int(middle(1) - middle(4))) \
            .release().key_up(Keys.SHIFT).perform()
        selected = wait_for(lambda: (lambda found: found if found else None)(d.execute_script(
            "return [...document.querySelectorAll('.tl-event.selected')].map((e) => Number(e.dataset.event));")),
            what="a selection")
        self.assertEqual(sorted(selected), [0, 1])

        # The fade effect, on the flash's layer (the selection's last), at the playhead.
        self.assertEqual(self.session.ask("seek 10"), "ok")
        wait_for(lambda: page.seconds(d.find_element(By.CSS_SELECTOR, '[data-studio="time"]')
                                      .get_attribute("value")) == 10, what="the page at 10 s")
        d.execute_script("const s = document.querySelector('[data-edit=\"effect\"]'); s.value = '1';")
        self.select_event(1)
        d.find_element(By.CSS_SELECTOR, '[data-edit="add-event"]').click()
        wait_for(lambda: self.read().count(b"[[event]]") == 4, what="a new event")
        events = tomllib.loads(self.read().decode())["event"]
        self.assertEqual(events[2], {"effect": "fade", "start": 10.0, "duration": 2.0, "layer": 3})
        self.assertEqual([e.get("name") for e in events], ["background", "flash", None, "wash"])

    def test_an_edit_after_the_file_changed_on_disk_is_refused_and_nothing_is_lost(self):
        self.select_event(0)
        # Saved from an editor mid-change: the session keeps the show it had, and the page's
        # edit, made against the text it read, must not land on the file.
        half = SHOW.replace("duration = 60.0\n", "duration = \n")
        self.write(half)
        wait_for(lambda: (lambda s: s["reload"] and not s["reload"]["ok"])(self.session.status()),
                 what="the session to refuse the half-written file")
        field = self.control('[data-param-field="colour[1]"]')
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("0.9", Keys.ENTER)
        notice = wait_for(lambda: (lambda text: text if "changed on disk" in text else None)(self.notice()),
                          what="the refusal told")
        self.assertIn("colour[1] = 0.9", notice)
        self.assertEqual(self.read(), half.encode())
        self.assertEqual(field.get_attribute("value"), "0.9")

        # The editor's save is finished: the page shows the new text, and edits land on it.
        saved = SHOW.replace("duration = 60.0\n", "duration = 50.0\n")
        self.write(saved)
        wait_for(lambda: self.control('[data-event-field="duration"]').get_attribute("value") == "50",
                 what="the inspector to show the saved duration")
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("0.8", Keys.ENTER)
        self.wait_for_file(saved.replace("colour = [0.1, 0.2, 0.3", "colour = [0.1, 0.8, 0.3"),
                           "the editor's change and the page's together")

    def test_an_animated_element_is_read_only_and_marked(self):
        self.select_event(1)
        alpha = self.control('[data-param="alpha"]')
        self.assertFalse(alpha.is_enabled())
        self.assertIn("animated", self.control('[data-param-row="alpha"]').text)
        self.assertTrue(self.control('[data-param="colour[0]"]').is_enabled())

    def test_markers_are_added_renamed_and_jumped_to(self):
        d = self.driver
        self.assertEqual(self.session.ask("seek 10"), "ok")
        wait_for(lambda: page.seconds(d.find_element(By.CSS_SELECTOR, '[data-studio="time"]')
                                      .get_attribute("value")) == 10, what="the page at 10 s")
        d.find_element(By.CSS_SELECTOR, '[data-edit="add-marker"]').click()
        wait_for(lambda: b"[[marker]]" in self.read(), what="a marker table")
        text = self.read().decode()
        self.assertTrue(text.startswith(SHOW), "the rest of the file as it was")
        self.assertEqual(tomllib.loads(text)["marker"], [{"name": "marker 1", "time": 10.0}])

        marker = wait_for(lambda: d.find_elements(By.CSS_SELECTOR, '[data-marker="0"]'), what="the marker drawn")[0]
        ActionChains(d).double_click(marker).perform()
        name = d.find_element(By.CSS_SELECTOR, '[data-edit="marker-name"]')
        wait_for(lambda: name.is_displayed(), what="the marker's name field")
        name.send_keys(Keys.CONTROL, "a")
        name.send_keys("drop", Keys.ENTER)
        wait_for(lambda: tomllib.loads(self.read().decode())["marker"] == [{"name": "drop", "time": 10.0}],
                 what="the marker renamed")

        self.assertEqual(self.session.ask("seek 0"), "ok")
        wait_for(lambda: page.seconds(d.find_element(By.CSS_SELECTOR, '[data-studio="time"]')
                                      .get_attribute("value")) == 0, what="the page at 0 s")
        d.execute_script("document.activeElement.blur();")
        self.keys(Keys.PAGE_DOWN, modifiers=(Keys.SHIFT,))
        wait_for(lambda: abs(self.session.status()["time"] - 10) < 1e-4, what="Shift+PgDn to the marker")

        d.find_element(By.CSS_SELECTOR, '[data-edit="delete-marker"]').click()
        self.wait_for_file(SHOW, "the marker deleted, the rest as it was")
        wait_for(lambda: not d.find_elements(By.CSS_SELECTOR, "[data-marker]"), what="the marker gone from the ruler")


if __name__ == "__main__":
    unittest.main(verbosity=2)
