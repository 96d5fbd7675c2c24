"""The studio's page in Debian's Chromium, headless, against `lamina live --headless --studio`
on a small show of shader passes: the page shows every event, a click on the ruler and a drag
with Shift move the session as its stdin status reports, the viewer shows the frame a shot
writes, a shader broken and fixed while the page is open comes and goes in Problems, and two
browsers agree. The server's refusals are checked in one table over plain sockets.

    studio_page_test.py LAMINA [CHROMIUM CHROMEDRIVER]
"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from studio_client import Session, WebSocket, http  # noqa: E402

from selenium import webdriver  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402

LAMINA = sys.argv[1] if len(sys.argv) > 1 else "lamina"
CHROMIUM = sys.argv[2] if len(sys.argv) > 2 else (os.environ.get("LAMINA_CHROMIUM") or shutil.which("chromium"))
DRIVER = sys.argv[3] if len(sys.argv) > 3 else (os.environ.get("LAMINA_CHROMEDRIVER") or shutil.which("chromedriver"))
del sys.argv[1:]

SHOW = """tempo = 120

[[effect]]
name = "backdrop"
type = "shader"
text = ["Fragment=data/backdrop.frag"]

[[effect]]
name = "pass"
type = "shader"
text = ["Fragment=data/pass.frag"]

[[event]]
name = "sky"
effect = "backdrop"
start = 0.0
duration = 40.0
layer = 0

[[event]]
name = "glow"
effect = "pass"
start = 2.0
duration = 30.0
layer = 1

[[event]]
name = "late sky"
effect = "backdrop"
start = 40.0
duration = 20.0
layer = 0

[[event]]
name = "flash"
effect = "pass"
start = 10.0
duration = 4.0
layer = 5
"""

BACKDROP = """void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    fragColor = vec4(uv.x, uv.y, 0.5 + 0.4 * sin(iTime), 1.0);
}
"""
# Line 3 is the one the test breaks.
PASS_GOOD = """void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    fragColor = vec4(0.0, 0.0, 0.0, 0.0) * uv.x;
}
"""
PASS_BROKEN = PASS_GOOD.replace("fragColor = vec4(0.0, 0.0, 0.0, 0.0) * uv.x;", "fragColor = vec4(glowing);")


def wait_for(condition, timeout=30, what="condition"):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def seconds(text):
    """The seconds of the time field's text, m:ss.sss or s.sss; None for anything else."""
    try:
        minutes, _, rest = text.strip().rpartition(":")
        return (int(minutes) * 60 if minutes else 0) + float(rest)
    except ValueError:
        return None


def browser(folder):
    """Chromium with its profile in `folder`, which the caller removes."""
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-quic", "--window-size=1600,1000",
                 "--user-data-dir=" + tempfile.mkdtemp(prefix="chromium-", dir=folder)):
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER), options=options)


class FixtureSession(unittest.TestCase):
    """A headless session with the studio on the fixture show, in a folder of the class's own."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="studio-test-")
        os.environ["XDG_CACHE_HOME"] = os.path.join(cls.dir, "cache")
        os.mkdir(os.path.join(cls.dir, "data"))
        cls.write("show.toml", SHOW)
        cls.write("data/backdrop.frag", BACKDROP)
        cls.write("data/pass.frag", PASS_GOOD)
        cls.session = Session(LAMINA, os.path.join(cls.dir, "show.toml"))

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
        shutil.rmtree(cls.dir, ignore_errors=True)

    @classmethod
    def write(cls, name, text):
        with open(os.path.join(cls.dir, name), "w") as f:
            f.write(text)


class StudioPage(FixtureSession):
    def open_page(self):
        driver = browser(self.dir)
        self.addCleanup(driver.quit)
        driver.get(self.session.url)
        wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, "[data-event]"), what="the events drawn")
        return driver

    def page_time(self, driver):
        return driver.find_element(By.CSS_SELECTOR, '[data-studio="time"]').get_attribute("value")

    def test_the_page_shows_every_event_by_index_and_name(self):
        driver = self.open_page()
        # Read in one go: the timeline draws its events anew when the view or the show changes.
        read = ("return [...document.querySelectorAll('[data-studio=\"timeline\"] [data-event]')]"
                ".map(e => [Number(e.dataset.event), e.textContent]);")
        events = wait_for(lambda: (lambda found: found if len(found) == 4 else None)(driver.execute_script(read)),
                          what="four events in the timeline")
        self.assertEqual(sorted(index for index, _ in events), [0, 1, 2, 3])
        names = dict(events)
        for index, name in enumerate(["sky", "glow", "late sky", "flash"]):
            self.assertIn(name, names[index])
        layers = set(driver.execute_script(
            "return [...document.querySelectorAll('[data-layer]')].map(e => e.dataset.layer);"))
        self.assertTrue({"0", "1", "5"} <= layers, layers)
        for hook in ("viewer", "timeline", "ruler", "playhead", "transport", "time", "problems"):
            self.assertTrue(driver.find_elements(By.CSS_SELECTOR, '[data-studio="%s"]' % hook), hook)
        self.assertFalse(driver.execute_script("return location.hash.includes('token')"),
                         "the token stays in the address bar")
        severe = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(severe, [])

    def test_a_click_on_the_ruler_seeks_and_a_shift_drag_sets_the_loop(self):
        driver = self.open_page()
        ruler = driver.find_element(By.CSS_SELECTOR, '[data-studio="ruler"]')
        width = ruler.size["width"]
        self.session.ask("seek 0")
        ActionChains(driver).move_to_element_with_offset(ruler, int(width * 0.2), 0).click().perform()
        status = wait_for(lambda: (lambda s: s if s["time"] > 0 else None)(self.session.status()),
                          what="the session to move")
        # Snapped to a beat (0.5 s at 120 bpm) unless Alt is held; the frame nearest it.
        self.assertLess(abs(status["time"] * 2 - round(status["time"] * 2)), 1 / 60)
        wait_for(lambda: abs((seconds(self.page_time(driver)) or -1) - status["time"]) < 0.01,
                 what="the time field to show the seek")

        start_x = -int(width * 0.3)
        ActionChains(driver).key_down(Keys.SHIFT).move_to_element_with_offset(ruler, start_x, 0) \
            .click_and_hold().move_by_offset(int(width * 0.1), 0).release().key_up(Keys.SHIFT).perform()
        status = wait_for(lambda: (lambda s: s if s["loop"] else None)(self.session.status()),
                          what="the loop to be set")
        a, b = status["loop"]
        self.assertLess(a, b)
        for t in (a, b):
            self.assertLess(abs(t * 2 - round(t * 2)), 1 / 60, status["loop"])
        self.session.ask("loop off")

    def test_the_viewer_shows_the_frame_a_shot_writes(self):
        driver = self.open_page()
        self.session.ask("seek 5")
        shot = os.path.join(self.dir, "shot.png")
        self.assertTrue(self.session.ask("shot " + shot).startswith("ok"))
        with open(shot, "rb") as f:
            png = "data:image/png;base64," + base64.b64encode(f.read()).decode()
        wait_for(lambda: driver.execute_script(
            "const v = document.querySelector('[data-studio=\"viewer\"]');"
            "return v.dataset.frame === arguments[0];", str(300)), what="frame 300 in the viewer")
        difference = driver.execute_async_script("""
            const [png, done] = arguments;
            const viewer = document.querySelector('[data-studio="viewer"]');
            const draw = (source) => {
                const c = document.createElement('canvas');
                c.width = 800; c.height = 600;
                const g = c.getContext('2d');
                g.drawImage(source, 0, 0, 800, 600);
                return g.getImageData(0, 0, 800, 600).data;
            };
            const image = new Image();
            image.onload = () => {
                const a = draw(viewer), b = draw(image);
                let sum = 0, worst = 0;
                for (let i = 0; i < a.length; i += 4)
                    for (let k = 0; k < 3; ++k) {
                        const d = Math.abs(a[i + k] - b[i + k]);
                        sum += d; worst = Math.max(worst, d);
                    }
                done([sum / (800 * 600 * 3), worst]);
            };
            image.src = png;""", png)
        mean, worst = difference
        self.assertLess(mean, 3.0, difference)
        self.assertLess(worst, 48, difference)

    def test_a_broken_shader_shows_in_problems_with_its_file_and_line_until_fixed(self):
        driver = self.open_page()
        problems = driver.find_element(By.CSS_SELECTOR, '[data-studio="problems"]')
        self.assertNotIn("pass.frag", problems.text)
        self.write("data/pass.frag", PASS_BROKEN)
        wait_for(lambda: "pass.frag:3" in problems.text, what="the shader's error in Problems")
        self.write("data/pass.frag", PASS_GOOD)
        wait_for(lambda: "pass.frag" not in problems.text, what="the problem to clear")

    def test_two_browsers_see_the_same_session(self):
        first, second = self.open_page(), self.open_page()
        field = first.find_element(By.CSS_SELECTOR, '[data-studio="time"]')
        field.click()
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("0:12.5", Keys.ENTER)
        wait_for(lambda: abs(self.session.status()["time"] - 12.5) < 1e-5, what="the seek typed in the first")
        first.find_element(By.TAG_NAME, "body").click()
        for driver in (first, second):
            wait_for(lambda: abs((seconds(self.page_time(driver)) or 0) - 12.5) < 1e-3,
                     what="both time fields to show 12.5 (%s)" % self.page_time(driver))


class StudioRefusals(FixtureSession):
    """Each request a page from elsewhere, a script without the token or a careless client
    might send: refused, and the session plays on as before."""

    def test_the_command_line_refuses_an_address_it_should_not_serve(self):
        toml = os.path.join(self.dir, "show.toml")
        cases = [
            (["--studio", "0.0.0.0:7711"], 1, "0.0.0.0 is not a loopback address (--studio-public allows it)"),
            (["--studio", "http"], 2, "the port must be a number from 1 to 65535"),
            (["--studio", "127.0.0.1:70000"], 2, "the port must be a number from 1 to 65535"),
            (["--studio", "::1:7711"], 2, "an IPv6 address goes in brackets"),
            (["--no-browser"], 2, "--studio-public and --no-browser go with --studio"),
        ]
        for args, code, message in cases:
            with self.subTest(args):
                run = subprocess.run([LAMINA, "live", toml, "--headless", *args], stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True, timeout=120)
                self.assertEqual(run.returncode, code, run.stderr)
                self.assertIn(message, run.stderr)
                self.assertNotIn("studio: http", run.stderr)

    def test_refusals(self):
        s = self.session
        port, token = s.port, s.token
        own = "http://127.0.0.1:%d" % port
        s.ask("seek 7")
        cases = [
            ("no token", "GET", "/api/status", {}, b"", 401),
            ("a wrong token", "GET", "/api/status?token=" + "0" * 64, {}, b"", 401),
            ("a wrong cookie", "GET", "/api/status", {"Cookie": "lamina_studio_%d=%s" % (port, "1" * 64)}, b"", 401),
            ("a foreign Host on the page", "GET", "/", {"Host": "evil.example:%d" % port}, b"", 421),
            ("a foreign Host with the token", "GET", "/api/status?token=" + token,
             {"Host": "rebound.example:%d" % port}, b"", 421),
            ("a foreign Origin trading the token", "POST", "/session", {"Origin": "http://evil.example"},
             b'{"token":"%s"}' % token.encode(), 403),
            ("a wrong token traded", "POST", "/session", {"Origin": own}, b'{"token":"abc"}', 403),
            ("the trade by GET", "GET", "/session?token=" + token, {}, b"", 405),
            ("a body too large", "POST", "/session", {"Origin": own}, b"x" * (70 * 1024), 413),
            ("malformed JSON traded", "POST", "/session", {"Origin": own}, b"{token", 400),
            ("a file path", "GET", "/../show.toml?token=" + token, {}, b"", 404),
        ]
        for name, method, path, headers, body, expected in cases:
            with self.subTest(name):
                status, answer, _ = http(port, method, path, headers, body)
                self.assertEqual(status, expected)
                self.assertNotIn("set-cookie", answer)

        sockets = [
            ("no token", "/ws", {"Origin": own}),
            ("a wrong token", "/ws?token=" + "0" * 64, {"Origin": own}),
            ("a foreign Origin", "/ws?token=" + token, {"Origin": "http://evil.example"}),
            ("a foreign Host", "/ws?token=" + token, {"Origin": own, "Host": "evil.example:%d" % port}),
        ]
        for name, path, headers in sockets:
            with self.subTest("socket: " + name):
                host = headers.pop("Host", None)
                ws = WebSocket(port, path, headers, host=host)
                self.assertNotEqual(ws.status, 101)
                ws.close()

        ws = WebSocket(port, "/ws?token=" + token, {"Origin": own})
        self.assertEqual(ws.status, 101)
        messages = [
            ("not JSON", "{seek"),
            ("not an object", "[1]"),
            ("an unknown command", '{"cmd":"format-disk"}'),
            ("a file path", '{"cmd":"shot","path":"/tmp/x.png"}'),
            ("quit", '{"cmd":"quit"}'),
            ("a wrong type", '{"cmd":"seek","time":"soon"}'),
        ]
        for name, text in messages:
            with self.subTest("message: " + name):
                ws.send_text(text)
                while True:
                    kind, value = ws.receive()
                    if kind == "text" and value.get("type") == "reply":
                        break
                self.assertFalse(value["ok"])
                self.assertTrue(value["error"])
        # Too large: thrown away unread and answered; the connection stays.
        ws.send_text("x" * (70 * 1024))
        while True:
            kind, value = ws.receive()
            if kind == "text" and value.get("type") == "reply":
                break
        self.assertFalse(value["ok"])
        self.assertTrue(ws.reply_to({"cmd": "status"})["ok"])
        ws.close()
        self.assertFalse(os.path.exists("/tmp/x.png"))
        # Unharmed: the same frame, and the studio still answers.
        self.assertAlmostEqual(s.status()["time"], 7, places=5)
        status, _, body = http(port, "GET", "/api/status?token=" + token)
        self.assertEqual(status, 200)
        cookie_status, answer, _ = http(port, "POST", "/session", {"Origin": own}, b'{"token":"%s"}' % token.encode())
        self.assertEqual(cookie_status, 204)
        self.assertIn("HttpOnly", answer.get("set-cookie", ""))
        self.assertIn("SameSite=Strict", answer.get("set-cookie", ""))


if __name__ == "__main__":
    unittest.main(verbosity=2)
