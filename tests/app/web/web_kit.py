"""What the browser tests share: the page's folder served on 127.0.0.1, headless Chromium (WebGL on
SwiftShader) driven by Selenium, real touch events at design points, the game's state dump, and
screenshots of the picture.

Points are in the game's design space (768 x 1024, origin bottom left), as in the replays.
"""
import base64
import http.server
import json
import math
import os
import shutil
import socket
import struct
import tempfile
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SKIP = 77

DESIGN_W, DESIGN_H = 768, 1024


class Failure(Exception):
    pass


def missing_tools():
    """What is missing to run Chromium under Selenium here ("" when nothing)."""
    for path in ("/usr/bin/chromium", "/usr/bin/chromedriver"):
        if not os.access(path, os.X_OK):
            return path + " (Debian: chromium chromium-driver)"
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "Selenium (Debian: python3-selenium)"
    return ""


def poll(what, fn, timeout, interval=0.05):
    """fn() until it returns something true; its value. Failure after `timeout` seconds."""
    end = time.monotonic() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


# ---------------------------------------------------------------- the server

class Server:
    """The static folder on 127.0.0.1, as any web server would serve it; can be stopped and started
    again on the same port (the page then has only its service worker's cache). Every request is
    written down."""

    def __init__(self, folder):
        self.folder = folder
        self.requests = []
        self.port = None
        self.httpd = None
        self.thread = None
        self.start()

    def start(self):
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *a, **kw):
                super().__init__(*a, directory=server.folder, **kw)   # the folder may be changed

            def end_headers(self):
                # As a plain web server would: let the browser revalidate each file.
                self.send_header("Cache-Control", "no-cache")
                super().end_headers()

            def log_message(self, fmt, *args):
                server.requests.append(self.path)

        Handler.extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map)
        Handler.extensions_map.update({".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                                       ".js": "text/javascript", ".data": "application/octet-stream"})
        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", self.port or 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None

    @property
    def origin(self):
        return "http://127.0.0.1:%d" % self.port


# ---------------------------------------------------------------- the state dump

class State:
    """One state dump (docs/replay.md) with lookups in the scene's tree and the host's overlay."""

    def __init__(self, d):
        self.d = d
        self.scene = d.get("scene")
        self.transition = d.get("transition")
        self.store = d.get("store", {})
        self.globals = d.get("globals", {})
        self.tree = d.get("tree") or {}
        self.overlay = d.get("overlay") or {}
        self.frame = d.get("frame", 0)

    @property
    def settled(self):
        return self.transition is None

    def all(self, name, root=None):
        out = []

        def walk(n):
            if n.get("name") == name:
                out.append(n)
            for c in n.get("children", []):
                walk(c)
        walk(self.tree if root is None else root)
        return out

    def node(self, name, root=None):
        found = self.all(name, root)
        if len(found) != 1:
            raise Failure("expected one node named %r in %s, found %d" % (name, self.scene, len(found)))
        return found[0]

    def dialog(self):
        """The host's dialog on screen: "exit", "rating", "saved", "failed", "gate" or ""."""
        for child in self.overlay.get("children", []):
            name = child.get("name", "")
            if child.get("visible") and name in ("host_exit", "host_rating", "host_saved", "host_failed",
                                                 "host_gate"):
                return name[len("host_"):]
        return ""

    @staticmethod
    def centre(node):
        x, y, w, h = node["box"]
        return x + w / 2.0, y + h / 2.0


# ---------------------------------------------------------------- pictures

class Picture:
    """RGB pixels, rows from the top."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]


def read_png(data):
    """An 8-bit RGB or RGBA PNG (what browsers and the game write) as a Picture."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("not a PNG")
    pos, chunks, width = 8, [], 0
    while pos < len(data):
        n = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour, interlace = body[8], body[9], body[12]
            if depth != 8 or colour not in (2, 6) or interlace:
                raise Failure("unexpected PNG kind (depth %d, colour %d)" % (depth, colour))
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + n
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    out = bytearray(width * height * 3)
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        for x in range(width):
            out[(y * width + x) * 3:(y * width + x) * 3 + 3] = line[x * channels:x * channels + 3]
    return Picture(width, height, bytes(out))


def write_png(path, pic):
    """A Picture as an RGB PNG file (for looking at a failed check)."""
    raw = b"".join(b"\0" + pic.rgb[y * pic.width * 3:(y + 1) * pic.width * 3] for y in range(pic.height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", pic.width, pic.height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))

def picture_rect(w, h):
    """Where the game shows its 3:4 picture in a w x h canvas: (x, y, width, height), as the engine's
    letterbox() puts it."""
    aspect = DESIGN_W / DESIGN_H
    pw, ph = w, h
    if w > h * aspect:
        pw = int(math.floor(h * aspect + 0.5))
    else:
        ph = int(math.floor(w / aspect + 0.5))
    pw, ph = max(1, min(pw, w)), max(1, min(ph, h))
    return (w - pw) // 2, (h - ph) // 2, pw, ph


def compare_regions(a, b, grid=(8, 8), tolerance=12.0):
    """Two pictures of one size, cut into a grid: for each region the mean difference per channel.
    Returns [(column, row, mean difference)]."""
    if (a.width, a.height) != (b.width, b.height):
        raise Failure("pictures of different sizes: %dx%d and %dx%d" % (a.width, a.height, b.width, b.height))
    cols, rows = grid
    out = []
    for r in range(rows):
        for c in range(cols):
            x0, x1 = c * a.width // cols, (c + 1) * a.width // cols
            y0, y1 = r * a.height // rows, (r + 1) * a.height // rows
            total, n = 0, 0
            for y in range(y0, y1, 2):
                row = y * a.width
                for x in range(x0, x1, 2):
                    i = (row + x) * 3
                    total += abs(a.rgb[i] - b.rgb[i]) + abs(a.rgb[i + 1] - b.rgb[i + 1]) + abs(a.rgb[i + 2] - b.rgb[i + 2])
                    n += 3
            out.append((c, r, total / max(1, n)))
    return out


def resized(pic, width, height):
    """`pic` sampled to width x height (each pixel from the nearest one of the source)."""
    if (pic.width, pic.height) == (width, height):
        return pic
    out = bytearray(width * height * 3)
    for y in range(height):
        sy = min(pic.height - 1, int((y + 0.5) * pic.height / height))
        for x in range(width):
            sx = min(pic.width - 1, int((x + 0.5) * pic.width / width))
            i, o = (sy * pic.width + sx) * 3, (y * width + x) * 3
            out[o:o + 3] = pic.rgb[i:i + 3]
    return Picture(width, height, bytes(out))


def worst_region(shot, frame, grid=(8, 8), from_row=0):
    """The region of the grid (its rows from `from_row` down) where the screenshot differs most
    from the frame (sampled to the screenshot's size): (column, row, mean difference per channel)."""
    regions = compare_regions(shot, resized(frame, shot.width, shot.height), grid)
    return max((r for r in regions if r[1] >= from_row), key=lambda r: r[2])


# ---------------------------------------------------------------- the browser

class Browser:
    """Headless Chromium on the page, with WebGL on SwiftShader. `profile` keeps what the browser
    keeps (IndexedDB, the service worker and its cache) from one Browser to the next."""

    def __init__(self, server, profile, width=768, height=1024, downloads=None, languages=None, scale=1):
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service

        self.server = server
        options = Options()
        options.binary_location = "/usr/bin/chromium"
        for arg in ("--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                    "--window-size=%d,%d" % (width, height), "--force-device-scale-factor=%g" % scale,
                    "--user-data-dir=" + profile, "--no-first-run", "--no-default-browser-check",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--disable-default-apps", "--disable-extensions", "--metrics-recording-only",
                    "--disable-features=Translate,MediaRouter",
                    "--no-sandbox", "--disable-dev-shm-usage"):
            options.add_argument(arg)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        prefs = {}
        if downloads:
            prefs.update({"download.default_directory": downloads, "download.prompt_for_download": False})
        if languages:
            # The browser's list of languages, as its settings would have it (navigator.languages).
            prefs["intl.accept_languages"] = ",".join(languages)
            options.add_argument("--lang=" + languages[0])
        if prefs:
            options.add_experimental_option("prefs", prefs)
        log = os.path.join(profile, "chromedriver.log")
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver", log_path=log), options=options)
        self.driver.set_script_timeout(30)
        # The page's own size, whatever the headless window keeps for itself: a picture of exactly
        # the design size when the page is 768 x 1024.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})
        if downloads:
            self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                        {"behavior": "allow", "downloadPath": downloads})
        self.console = []
        self.performance = []

    def quit(self):
        try:
            self.logs()
        except Exception:
            pass
        self.driver.quit()

    # ---- the page

    def open(self, query=""):
        self.driver.get(self.server.origin + "/" + query)

    def reload(self):
        self.driver.refresh()

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def ready(self):
        return self.run("return !!(window.Module && Module.calledRun && Module._veltroma_state)")

    def state(self):
        if not self.ready():
            return None
        return State(self.run("return gameState()"))

    def wait_state(self, what, pred, timeout=20.0):
        last = {}

        def probe():
            st = self.state()
            last["st"] = st
            return st if st is not None and pred(st) else None
        try:
            return poll(what, probe, timeout)
        except Failure as e:
            st = last.get("st")
            seen = " (last seen: scene %s, transition %s, dialog %r)" % (st.scene, st.transition, st.dialog()) \
                if st else " (the game never started)"
            raise Failure(str(e) + seen)

    def wait_scene(self, name, timeout=20.0):
        return self.wait_state("scene " + name, lambda s: s.scene == name and s.settled, timeout)

    def step(self, frames=1):
        """With ?steps=manual: runs `frames` steps of the game now."""
        if frames > 0:
            self.run("Module.engineStep(arguments[0])", int(frames))

    def wait_shown(self, timeout=10.0):
        """Until the canvas shows the game's latest frame (drawn by a browser frame since)."""
        frame = self.run("return gameState().frame")
        poll("frame %d on the canvas" % frame,
             lambda: (self.run("return Module.gameShownFrame") or -1) >= frame, timeout, 0.01)
        # One more browser frame, so the compositor has it too.
        self.driver.execute_async_script("var done = arguments[0]; requestAnimationFrame(function () {"
                                         " requestAnimationFrame(function () { done(); }); });")

    # ---- where the picture is

    def canvas_geometry(self):
        """(CSS left, top, width, height of the canvas, canvas pixel width, height)."""
        return self.run("var c = document.getElementById('canvas'), r = c.getBoundingClientRect();"
                        "return [r.left, r.top, r.width, r.height, c.width, c.height];")

    def to_page(self, x, y):
        """A design point to the page's CSS pixels."""
        left, top, cw, ch, pw, ph = self.canvas_geometry()
        px, py, w, h = picture_rect(pw, ph)
        sx, sy = cw / pw, ch / ph
        return (left + (px + x * w / DESIGN_W) * sx, top + (py + (DESIGN_H - y) * h / DESIGN_H) * sy)

    # ---- real input: touches through the browser's own input pipeline

    def _touch(self, steps):
        """`steps`: [("down"|"move"|"up", x, y, pause seconds)] for one finger, one action chain."""
        from selenium.webdriver.common.actions import interaction
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput

        finger = PointerInput(interaction.POINTER_TOUCH, "finger")
        chain = ActionBuilder(self.driver, mouse=finger, duration=0)
        for kind, x, y, pause in steps:
            px, py = self.to_page(x, y)
            if kind in ("down", "move"):
                chain.pointer_action.move_to_location(int(round(px)), int(round(py)))
            if kind == "down":
                chain.pointer_action.pointer_down()
            elif kind == "up":
                chain.pointer_action.pointer_up()
            if pause:
                chain.pointer_action.pause(pause)
        chain.perform()

    def down(self, x, y):
        self._touch([("down", x, y, 0)])

    def move(self, x, y):
        self._touch([("move", x, y, 0)])

    def up(self, x, y):
        self._touch([("up", x, y, 0)])

    def tap(self, x, y, hold=0.05):
        self._touch([("down", x, y, hold), ("up", x, y, 0)])

    def drag(self, points, pause=0.03):
        steps = [("down", points[0][0], points[0][1], pause)]
        steps += [("move", x, y, pause) for x, y in points[1:]]
        steps.append(("up", points[-1][0], points[-1][1], 0))
        self._touch(steps)

    def key(self, name):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        ActionChains(self.driver).send_keys(getattr(Keys, name.upper())).perform()

    # ---- what the page showed and asked for

    def page_screenshot(self):
        """The whole page on screen, in the device's pixels."""
        return read_png(base64.b64decode(self.driver.get_screenshot_as_base64()))

    def screenshot(self):
        """The picture on screen, as a Picture of the picture's own pixels."""
        page = self.page_screenshot()
        left, top, cw, ch, pw, ph = self.canvas_geometry()
        ratio = pw / cw if cw else 1.0
        px, py, w, h = picture_rect(pw, ph)
        x0, y0 = int(round(left * ratio)) + px, int(round(top * ratio)) + py
        rows = []
        for y in range(y0, y0 + h):
            i = (y * page.width + x0) * 3
            rows.append(page.rgb[i:i + w * 3])
        return Picture(w, h, b"".join(rows))

    def logs(self):
        """Console lines and network events since the last call, added to self.console and
        self.performance."""
        self.console += self.driver.get_log("browser")
        for entry in self.driver.get_log("performance"):
            try:
                self.performance.append(json.loads(entry["message"])["message"])
            except (KeyError, ValueError):
                pass
        return self.console

    def requested_urls(self):
        """Every URL asked for by the game's page (its documents, scripts, fetches and the page's
        navigations), as the browser's network log has them."""
        self.logs()
        urls = []
        for m in self.performance:
            if m.get("method") != "Network.requestWillBeSent":
                continue
            p = m["params"]
            # The browser's own pages before the game's (a new tab's) are not the game's.
            if p.get("documentURL", "").startswith("chrome:") or p["request"]["url"].startswith("chrome:"):
                if not p.get("documentURL", "").startswith(self.server.origin):
                    continue
            urls.append(p["request"]["url"])
        return urls


def fresh_folder(prefix):
    return tempfile.mkdtemp(prefix=prefix)


def remove_folder(path):
    shutil.rmtree(path, ignore_errors=True)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


# ---------------------------------------------------------------- replays in the page

def parse_replay(text):
    """The commands of a replay script (docs/replay.md) that a page can be driven by: wait, down,
    move, up, tap (one finger), key back, rating, screenshot, dump. [(line, verb, args)]."""
    out = []
    for n, raw in enumerate(text.split("\n"), 1):
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        verb, args = words[0], words[1:]
        if verb not in ("wait", "down", "move", "up", "tap", "key", "rating", "screenshot", "dump"):
            raise Failure("line %d: %r cannot be played in a page" % (n, verb))
        if verb in ("down", "move", "tap") and len(args) != 2:
            raise Failure("line %d: one finger only in a page" % n)
        out.append((n, verb, args))
    return out


class PageReplay:
    """Plays a replay script in a page opened with ?steps=manual, as the headless runner plays it:
    each input is delivered (a real touch or key through the browser), then the game runs one frame;
    a wait runs its frames. Screenshots are the page's own, taken once the canvas shows the frame."""

    def __init__(self, browser, out_dir):
        self.b = browser
        self.out = out_dir
        self.dumps = {}
        self.shots = {}
        self.at_page = None   # where the finger is, in the page's pixels
        self.host_taps = []   # the frames at which a host dialog's button was tapped

    def _inputs(self, key):
        return self.b.run("return Module['%s'] || 0" % key)

    def _deliver(self, fn, count, key="enginePointerEvents"):
        before = self._inputs(key)
        fn()
        poll("the page to take the input", lambda: self._inputs(key) >= before + count, 5, 0.005)

    def finger(self, kind, x, y):
        """One touch event through the browser's input (the DevTools protocol's touch input, as
        WebDriver's own touch actions use it; a finger stays down across calls here)."""
        if kind == "up":
            if (x, y) != (None, None) and self.b.to_page(x, y) != self.at_page:
                raise Failure("a finger lifted away from where it is (%s, %s): move it there first" % (x, y))
            event = {"type": "touchEnd", "touchPoints": []}
        else:
            px, py = self.b.to_page(x, y)
            self.at_page = (px, py)
            event = {"type": "touchStart" if kind == "down" else "touchMove",
                     "touchPoints": [{"x": px, "y": py, "id": 1, "radiusX": 1, "radiusY": 1, "force": 1}]}
        self._deliver(lambda: self.b.driver.execute_cdp_cmd("Input.dispatchTouchEvent", event), 1)

    def run(self, commands):
        b = self.b
        for n, verb, args in commands:
            try:
                if verb == "wait":
                    b.step(int(round(float(args[0]) * 60)))
                elif verb in ("down", "move", "up"):
                    if args:
                        self.finger(verb, float(args[0]), float(args[1]))
                    else:
                        self.finger("up", None, None)
                    b.step(1)
                elif verb == "tap":
                    for kind in ("down", "up"):
                        self.finger(kind, float(args[0]), float(args[1]))
                        b.step(1)
                elif verb == "key":
                    self._deliver(lambda: b.key("escape"), 2, "engineKeyEvents")
                    b.step(1)
                elif verb == "rating":
                    # The host's prompt is on screen: its button, tapped within one frame.
                    st = b.state()
                    if st.dialog() != "rating":
                        raise Failure("no rating prompt to answer (dialog %r)" % st.dialog())
                    name = {"later": "later", "decline": "nothanks", "rate": "rate"}[args[0]]
                    x, y = State.centre(st.node("host_button_" + name, st.overlay))
                    self.host_taps.append(st.frame)
                    self.finger("down", x, y)
                    self.finger("up", x, y)
                    b.step(1)
                elif verb == "screenshot":
                    b.wait_shown()
                    self.shots[args[0]] = b.screenshot()
                elif verb == "dump":
                    self.dumps[args[0]] = b.state()
            except Failure as e:
                raise Failure("line %d (%s %s): %s" % (n, verb, " ".join(args), e))
