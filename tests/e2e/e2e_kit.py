"""The pieces of the end-to-end test: a private X server, the game in a window, its state dump,
pointer and keys through xdotool, screenshots, and region checks against the game's own images.

Coordinates: design space, 768 x 1024 units, origin at the bottom left (the game's own numbers).
A point of the running scene is first squeezed by the banner ratio r (the scene is scaled vertically
about its top edge: y -> 1024 - (1024 - y) * r), then drawn into the picture's rectangle in the window
(the largest 3:4 rectangle that fits, centred at (PX, PY), PW x PH pixels, with the backdrop
around it): window x = PX + X * PW / 768, window y = PY + (1024 - Y) * PH / 1024. The host's overlay
(dialogs, banner) is never squeezed. Screenshots are cut to the picture's rectangle.
"""

import json
import math
import os
import shutil
import signal
import subprocess
import time
import zlib


class Failure(Exception):
    """A check that did not hold; the message says what was expected and what was seen."""


def deadline_poll(what, fn, timeout, interval=0.1):
    """Calls fn() until it returns something true, at most `timeout` seconds; returns that value."""
    end = time.monotonic() + timeout
    last = None
    while True:
        last = fn()
        if last:
            return last
        if time.monotonic() >= end:
            raise Failure("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


# ---------------------------------------------------------------- images

class Image:
    """8-bit pixels, rows from the top, 3 (RGB) or 4 (RGBA) channels."""

    def __init__(self, width, height, channels, data):
        self.width, self.height, self.channels = width, height, channels
        self.data = data if isinstance(data, bytearray) else bytearray(data)

    def pixel(self, x, y):
        o = (y * self.width + x) * self.channels
        return self.data[o:o + self.channels]

    def copy(self):
        return Image(self.width, self.height, self.channels, bytearray(self.data))

    def mark(self, x, y, colour, radius=1):
        for yy in range(max(0, y - radius), min(self.height, y + radius + 1)):
            for xx in range(max(0, x - radius), min(self.width, x + radius + 1)):
                o = (yy * self.width + xx) * self.channels
                self.data[o:o + 3] = bytes(colour)

    def write_png(self, path):
        colour_type = 6 if self.channels == 4 else 2
        stride = self.width * self.channels
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            raw += self.data[y * stride:(y + 1) * stride]

        def chunk(kind, body):
            c = kind + body
            return len(body).to_bytes(4, "big") + c + zlib.crc32(c).to_bytes(4, "big")

        ihdr = (self.width.to_bytes(4, "big") + self.height.to_bytes(4, "big") +
                bytes([8, colour_type, 0, 0, 0]))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 1)) +
                    chunk(b"IEND", b""))


def parse_netpbm(blob):
    """P6 (PPM) or P7 (PAM, RGB or RGB_ALPHA) with 8-bit samples, as ImageMagick writes them."""
    if blob.startswith(b"P7"):
        end = blob.index(b"ENDHDR\n") + len(b"ENDHDR\n")
        fields = {}
        for line in blob[:end].decode("ascii").splitlines()[1:]:
            parts = line.split()
            if len(parts) == 2:
                fields[parts[0]] = parts[1]
        w, h, depth = int(fields["WIDTH"]), int(fields["HEIGHT"]), int(fields["DEPTH"])
        if int(fields["MAXVAL"]) != 255 or depth not in (3, 4):
            raise Failure("unexpected PAM layout %r" % fields)
        return Image(w, h, depth, blob[end:end + w * h * depth])
    if blob.startswith(b"P6"):
        tokens, pos = [], 2
        while len(tokens) < 3:
            while blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            start = pos
            while not blob[pos:pos + 1].isspace():
                pos += 1
            tokens.append(int(blob[start:pos]))
        pos += 1
        w, h, maxval = tokens
        if maxval != 255:
            raise Failure("unexpected PPM depth %d" % maxval)
        return Image(w, h, 3, blob[pos:pos + w * h * 3])
    raise Failure("not a PPM/PAM picture")


def read_picture(path):
    """Any picture ImageMagick reads, as RGBA."""
    out = subprocess.run(["convert", path, "-depth", "8", "-alpha", "on", "pam:-"], capture_output=True, timeout=30)
    if out.returncode != 0:
        raise Failure("cannot read %s: %s" % (path, out.stderr.decode(errors="replace").strip()))
    return parse_netpbm(out.stdout)


class Assets:
    """The game's built images, read once each."""

    def __init__(self, folder):
        self.folder = folder
        self.cache = {}

    def __call__(self, name):
        if name not in self.cache:
            path = os.path.join(self.folder, name)
            if not os.path.exists(path):
                raise Failure("the asset %s is missing from %s" % (name, self.folder))
            self.cache[name] = read_picture(path)
        return self.cache[name]


# ---------------------------------------------------------------- what should be on screen

class Sprite:
    """An image drawn as the game draws a sprite: `pos` is where its anchor point sits, `rotation`
    is clockwise in degrees, `tint` multiplies its colours, `in_scene` says whether the banner
    squeeze moves it (scene content) or not (the host's overlay)."""

    def __init__(self, image, pos, anchor=(0.5, 0.5), scale=1.0, rotation=0.0, tint=(255, 255, 255),
                 opacity=255, in_scene=True, name=None):
        self.image = image
        self.pos = pos
        self.anchor = anchor
        self.scale = scale if isinstance(scale, (tuple, list)) else (scale, scale)
        self.rotation = rotation
        self.tint = tint
        self.opacity = opacity
        self.in_scene = in_scene
        self.name = name or "sprite"
        r = math.radians(rotation)
        self._cos, self._sin = math.cos(r), math.sin(r)

    def rgba(self, x, y):
        """Colour (0..255 floats) and alpha (0..1) at design point (x, y) of its parent, or None."""
        img = self.image
        dx, dy = x - self.pos[0], y - self.pos[1]
        # Undo the clockwise turn, then the scale, then the anchor.
        lx = dx * self._cos - dy * self._sin
        ly = dx * self._sin + dy * self._cos
        lx = lx / self.scale[0] + self.anchor[0] * img.width
        ly = ly / self.scale[1] + self.anchor[1] * img.height
        u, v = int(math.floor(lx)), int(math.floor(img.height - ly))
        if u < 0 or v < 0 or u >= img.width or v >= img.height:
            return None
        p = img.pixel(u, v)
        a = (p[3] / 255.0 if img.channels == 4 else 1.0) * self.opacity / 255.0
        t = self.tint
        return (p[0] * t[0] / 255.0, p[1] * t[1] / 255.0, p[2] * t[2] / 255.0, a)


class Fill:
    """A plain colour over the whole screen (the dim behind a dialog)."""

    def __init__(self, rgb, alpha, in_scene=False, name="fill"):
        self.rgb, self.alpha, self.in_scene, self.name = rgb, alpha / 255.0, in_scene, name

    def rgba(self, x, y):
        return (self.rgb[0], self.rgb[1], self.rgb[2], self.alpha)


def composite(layers, x, y, squeeze):
    """The colour the layers (bottom first) make at screen design point (x, y); None when the
    lowest layer that covers the point is not opaque there (what lies below is unknown)."""
    scene_y = 1024.0 - (1024.0 - y) / squeeze
    colour = None
    for layer in layers:
        s = layer.rgba(x, scene_y if layer.in_scene else y)
        if s is None or s[3] <= 0.0:
            continue
        if colour is None:
            if s[3] < 0.999:
                return None
            colour = [s[0], s[1], s[2]]
        else:
            a = s[3]
            colour = [colour[i] * (1.0 - a) + s[i] * a for i in range(3)]
    return colour


class Region:
    """A rectangle in design space [x0, x1] x [y0, y1] (scene space unless in_scene is false)."""

    def __init__(self, x0, y0, x1, y1, in_scene=True):
        self.x0, self.y0, self.x1, self.y1, self.in_scene = x0, y0, x1, y1, in_scene


class CheckResult:
    def __init__(self, name, matched, considered, points):
        self.name, self.matched, self.considered, self.points = name, matched, considered, points

    @property
    def fraction(self):
        return self.matched / self.considered if self.considered else 0.0


class Screen:
    """A window screenshot and the mapping between it and design space."""

    def __init__(self, image, squeeze):
        self.image = image
        self.w, self.h = image.width, image.height
        self.squeeze = squeeze

    def scene_to_screen(self, x, y):
        return x, 1024.0 - (1024.0 - y) * self.squeeze

    def score(self, name, layers, regions, step=6.0, tol=22, unlike=None, unlike_by=40):
        """Samples the regions on a grid; at every point where the layers fix the colour (and it
        does not change within a pixel or a texel around it) compares the window's pixel.
        With `unlike` (other layers), only the points where those would look clearly different
        (by more than `unlike_by` in a channel) count: the points that tell the two apart."""
        img = self.image
        px_w, px_h = 768.0 / self.w, 1024.0 / self.h
        dx, dy = max(px_w, 1.0) * 1.2, max(px_h, 1.0) * 1.2
        matched = considered = 0
        points = []
        for reg in regions:
            y = reg.y0
            while y <= reg.y1:
                x = reg.x0
                while x <= reg.x1:
                    sx, sy = self.scene_to_screen(x, y) if reg.in_scene else (x, y)
                    i, j = int(sx / px_w), int((1024.0 - sy) / px_h)
                    x += step
                    if i < 0 or j < 0 or i >= self.w or j >= self.h:
                        continue
                    cx, cy = (i + 0.5) * px_w, 1024.0 - (j + 0.5) * px_h
                    want = composite(layers, cx, cy, self.squeeze)
                    if want is None:
                        continue
                    stable = True
                    for ox, oy in ((dx, 0), (-dx, 0), (0, dy), (0, -dy)):
                        n = composite(layers, cx + ox, cy + oy, self.squeeze)
                        if n is None or max(abs(n[k] - want[k]) for k in range(3)) > 24:
                            stable = False
                            break
                    if not stable:
                        continue
                    if unlike is not None:
                        other = composite(unlike, cx, cy, self.squeeze)
                        if other is None or max(abs(other[k] - want[k]) for k in range(3)) <= unlike_by:
                            continue
                    got = img.pixel(i, j)
                    ok = max(abs(got[k] - want[k]) for k in range(3)) <= tol
                    considered += 1
                    matched += ok
                    points.append((i, j, ok))
                y += step
        return CheckResult(name, matched, considered, points)


# ---------------------------------------------------------------- processes

def tool_path(name):
    return shutil.which(name)


class XServer:
    """A private Xvfb; it picks a free display number itself (-displayfd). -noreset: by default the
    server resets when its last client leaves and turns away a client that connects meanwhile (the
    game, while one of the short xdotool calls ends)."""

    def __init__(self, width=1280, height=1024):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(w)
        number = b""
        end = time.monotonic() + 60
        os.set_blocking(r, False)
        while b"\n" not in number and time.monotonic() < end and self.proc.poll() is None:
            try:
                chunk = os.read(r, 64)
                if not chunk:
                    break
                number += chunk
            except BlockingIOError:
                time.sleep(0.02)
        os.close(r)
        if b"\n" not in number:
            self.stop()
            raise Failure("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def stop(self):
        stop_process(self.proc, signal.SIGTERM, 5)


def stop_process(proc, sig, seconds):
    """Sends `sig` to the process (only that one) and waits; SIGKILL after `seconds`."""
    if proc is None or proc.poll() is not None:
        return proc.returncode if proc else None
    try:
        proc.send_signal(sig)
        return proc.wait(seconds)
    except subprocess.TimeoutExpired:
        proc.kill()
        return proc.wait(5)


class Game:
    """veltroma in a window on the private display, with its state dump on SIGUSR1."""

    def __init__(self, exe, display, tmp, seed, banner, log_path):
        self.tmp = tmp
        self.data_dir = os.path.join(tmp, "data")
        self.pictures = os.path.join(tmp, "pictures")
        self.state_file = os.path.join(tmp, "state.json")
        home = os.path.join(tmp, "home")
        for d in (self.data_dir, self.pictures, home):
            os.makedirs(d, exist_ok=True)
        env = dict(os.environ)
        asan = env.get("ASAN_OPTIONS", "")
        # The window's system libraries (GL driver, D-Bus) leave allocations behind at exit that are
        # none of ours; every other sanitizer error still stops the game.
        env.update({
            "DISPLAY": display,
            "SDL_AUDIODRIVER": "dummy",
            "HOME": home,
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_PICTURES_DIR": self.pictures,
            "ASAN_OPTIONS": (asan + ":" if asan else "") + "detect_leaks=0",
        })
        env.pop("VELTROMA_DATA_DIR", None)
        # The host's words in English, as the pictures compared below are, whatever this machine's
        # locale says.
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
            env.pop(name, None)
        env["LANG"] = "C.UTF-8"
        args = [exe, "--data-dir", self.data_dir, "--seed", str(seed), "--state-file", self.state_file, "--verbose"]
        if banner:
            args.append("--banner")
        self.log_path = log_path
        self.log = open(log_path, "wb")
        self.env = env
        self.proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=subprocess.STDOUT, start_new_session=True)

    def alive(self):
        return self.proc.poll() is None

    def state(self, timeout=30.0):
        """The game's state dump (docs/replay.md), written after the next frame."""
        if not self.alive():
            raise Failure("the game has ended (exit status %s)" % self.proc.returncode)
        try:
            os.remove(self.state_file)
        except FileNotFoundError:
            pass
        self.proc.send_signal(signal.SIGUSR1)

        def read():
            if not self.alive():
                raise Failure("the game ended while asked for its state (exit status %s)" % self.proc.returncode)
            try:
                with open(self.state_file, "rb") as f:
                    return json.loads(f.read())
            except FileNotFoundError:
                return None
        return State(deadline_poll("the state dump", read, timeout, 0.02))

    def stop(self):
        code = stop_process(self.proc, signal.SIGTERM, 30)
        self.log.close()
        return code

    def paused(self):
        """Stops the game while a screenshot is taken, so that the picture is the frame of the state
        just read (a card shown for two seconds is still on it however long the screenshot takes).
        Its clock moves by one frame at most meanwhile: the step is capped at 0.1 s."""
        game = self

        class Paused:
            def __enter__(self):
                if game.alive():
                    game.proc.send_signal(signal.SIGSTOP)

            def __exit__(self, *exc):
                if game.proc.poll() is None:
                    game.proc.send_signal(signal.SIGCONT)
                return False
        return Paused()

    def log_tail(self, lines=40):
        try:
            with open(self.log_path, "rb") as f:
                return b"\n".join(f.read().splitlines()[-lines:]).decode(errors="replace")
        except OSError:
            return ""


class State:
    """One state dump, with lookups in the running scene's tree and the host's overlay."""

    def __init__(self, d):
        self.d = d
        self.scene = d.get("scene")
        self.transition = d.get("transition")
        self.store = d.get("store", {})
        self.globals = d.get("globals", {})
        self.tree = d.get("tree") or {}
        self.overlay = d.get("overlay") or {}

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

    def squeeze(self):
        """The running scene's vertical scale (the banner squeeze)."""
        return float(self.tree.get("scale", [1, 1])[1]) if self.tree else 1.0

    def dialog(self):
        """The host dialog on screen: "exit", "rating", "saved", "failed", "gate" or ""."""
        for child in self.overlay.get("children", []):
            name = child.get("name", "")
            if child.get("visible") and name in ("host_exit", "host_rating", "host_saved", "host_failed",
                                                 "host_gate"):
                return name[len("host_"):]
        return ""

    def overlay_node(self, name):
        return self.node(name, self.overlay)


# ---------------------------------------------------------------- the window

def picture_rect(w, h):
    """Where the game shows its 3:4 picture in a w x h window: (x, y, width, height)."""
    if w > h * 0.75:
        pw, ph = int(math.floor(h * 0.75 + 0.5)), h
    else:
        pw, ph = w, int(math.floor(w / 0.75 + 0.5))
    pw, ph = max(1, min(pw, w)), max(1, min(ph, h))
    return (w - pw) // 2, (h - ph) // 2, pw, ph


def crop(img, x, y, w, h):
    if (x, y, w, h) == (0, 0, img.width, img.height):
        return img
    c = img.channels
    rows = [img.data[((y + j) * img.width + x) * c:((y + j) * img.width + x + w) * c] for j in range(h)]
    return Image(w, h, c, b"".join(rows))


class Window:
    """The game's window: its size, pointer and keys (xdotool), screenshots (ImageMagick).
    w and h are the picture's size in it, win_w and win_h the window's."""

    def __init__(self, display, env, game=None):
        self.env = dict(env)
        self.env["DISPLAY"] = display

        # Once it is shown. A search ends with an X error when a window it looks at goes away meanwhile
        # (SDL makes and drops one to learn what OpenGL offers): it is asked again then.
        def shown():
            if game is not None and not game.alive():
                raise Failure("the game ended before its window was shown (exit status %s)" % game.proc.returncode)
            try:
                out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Veltroma$"], env=self.env,
                                     capture_output=True, timeout=30)
            except subprocess.TimeoutExpired:
                return None
            return out.stdout.decode().split() if out.returncode == 0 else None
        ids = deadline_poll("a window titled Veltroma", shown, 60, 0.05)
        self.id = ids[0]
        self.refresh_size()

    def xdotool(self, args, timeout=30):
        try:
            out = subprocess.run(["xdotool"] + args, env=self.env, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("xdotool %s did not finish in %d s" % (" ".join(args), timeout))
        if out.returncode != 0:
            raise Failure("xdotool %s failed: %s" % (" ".join(args), out.stderr.decode(errors="replace").strip()))
        return out.stdout.decode()

    def refresh_size(self):
        geo = self.xdotool(["getwindowgeometry", "--shell", self.id])
        vals = dict(line.split("=", 1) for line in geo.split() if "=" in line)
        self.win_w, self.win_h = int(vals["WIDTH"]), int(vals["HEIGHT"])
        self.px, self.py, self.w, self.h = picture_rect(self.win_w, self.win_h)
        return self.win_w, self.win_h

    def resize(self, w, h):
        self.xdotool(["windowsize", "--sync", self.id, str(w), str(h)])
        deadline_poll("the window to become %d x %d" % (w, h), lambda: self.refresh_size() == (w, h), 30)

    def focus(self):
        self.xdotool(["windowfocus", "--sync", self.id])

    def to_window(self, x, y, squeeze=1.0):
        """Window pixel of design point (x, y), squeezed like the running scene (squeeze < 1). The game
        reads a pointer at window pixel (i, j) as design point (i * 768 / W, 1024 - j * 1024 / H)."""
        sy = 1024.0 - (1024.0 - y) * squeeze
        return (self.px + int(math.floor(x * self.w / 768.0 + 0.5)),
                self.py + int(math.floor((1024.0 - sy) * self.h / 1024.0 + 0.5)))

    def pixel_size(self):
        """One window pixel in design units (x, y)."""
        return 768.0 / self.w, 1024.0 / self.h

    def _move_args(self, x, y, squeeze):
        wx, wy = self.to_window(x, y, squeeze)
        wx = min(max(wx, self.px), self.px + self.w - 1)
        wy = min(max(wy, self.py), self.py + self.h - 1)
        return ["mousemove", "--window", self.id, str(wx), str(wy)]

    def down(self, x, y, squeeze=1.0):
        self.xdotool(self._move_args(x, y, squeeze) + ["sleep", "0.03", "mousedown", "1"])

    def up(self, x=None, y=None, squeeze=1.0):
        args = self._move_args(x, y, squeeze) if x is not None else []
        self.xdotool(args + ["mouseup", "1"])

    def tap(self, x, y, squeeze=1.0, hold=0.08):
        self.xdotool(self._move_args(x, y, squeeze) + ["sleep", "0.03", "mousedown", "1", "sleep", str(hold),
                                                       "mouseup", "1"])

    def path(self, points, squeeze=1.0, pause=0.025):
        """Moves through the points with the button as it is, a short pause after each."""
        args = []
        for x, y in points:
            args += self._move_args(x, y, squeeze) + ["sleep", str(pause)]
        self.xdotool(args, timeout=15 + len(points) * pause * 2)

    def key(self, name):
        self.focus()
        self.xdotool(["key", name])

    def grab(self):
        try:
            out = subprocess.run(["import", "-window", self.id, "-depth", "8", "ppm:-"], env=self.env,
                                 capture_output=True, timeout=60)
        except subprocess.TimeoutExpired:
            raise Failure("the screenshot did not finish in 60 s")
        if out.returncode != 0:
            raise Failure("import failed: %s" % out.stderr.decode(errors="replace").strip())
        img = parse_netpbm(out.stdout)
        if (img.width, img.height) != (self.win_w, self.win_h):
            raise Failure("screenshot of %d x %d, window %d x %d" % (img.width, img.height, self.win_w, self.win_h))
        return crop(img, self.px, self.py, self.w, self.h)
