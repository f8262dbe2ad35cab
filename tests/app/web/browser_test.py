#!/usr/bin/env python3
"""The game's page in real headless Chromium (WebGL on SwiftShader), driven with real touch events.

    browser_test.py --site build/debug/web/site [--native build/debug/app/veltroma]
                    [--replay-dir tests/replays] [--keep DIR] [TestCase.test_name ...]

Each test serves the page's folder on 127.0.0.1 with a fresh browser profile. Exit status 77 (ctest:
skipped) when Chromium, its driver or Selenium cannot be had here; 1 on a failure.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import web_kit  # noqa: E402
from web_kit import Browser, Failure, Server, State, poll  # noqa: E402

ARGS = None
PLAY_AT = (591, 294)
# The canvas (the GL ES 2 renderer on WebGL, SwiftShader) and the software renderer sample scaled
# sprites a little differently: a region's mean difference per channel stays under this when both
# show the same thing (measured over the demo's scenes: at most 6.4, where a pulsing button or a
# scaled tray's edge falls between pixels); a sticker or a button missing gives 25 and more.
LIKE_FRAME = 10.0
# The title screen with its controls in, still (what DrawTest.still_title shows).
TITLE_SCRIPT = "wait 6.5\nscreenshot title.png\n"
SOUND_AT = (480, 408)
MORE_APPS_AT = (694, 430)


def title_ready(s):
    if s.scene != "Main_Screen" or not s.settled:
        return False
    play = s.node("play_button")
    return play["pos"] == [591.0, 294.0] and play["actions"] == 0 and s.node("sound_button")["actions"] == 0


class PageTest(unittest.TestCase):
    """A browser on the served page; what the console said is checked after every test."""

    def setUp(self):
        self.profile = web_kit.fresh_folder("veltroma-web-profile-")
        self.downloads = web_kit.fresh_folder("veltroma-web-downloads-")
        self.server = Server(ARGS.site)
        self.browser = None
        self.browsers = []
        self.allowed_warnings = []

    def tearDown(self):
        try:
            for b in self.browsers:
                problems = [e for e in b.logs() if e.get("level") == "SEVERE" or
                            (e.get("level") == "WARNING" and e.get("source") == "console-api"
                             and not any(w in e.get("message", "") for w in self.allowed_warnings))]
                if problems and not self._outcome_failed():
                    self.fail("the console has errors or warnings:\n  " +
                              "\n  ".join(e.get("message", "") for e in problems[:20]))
        finally:
            for b in self.browsers:
                b.quit()
            self.server.stop()
            web_kit.remove_folder(self.profile)
            web_kit.remove_folder(self.downloads)

    def _outcome_failed(self):
        result = getattr(self._outcome, "result", None)
        errors = getattr(result, "errors", []) + getattr(result, "failures", [])
        return any(test is self for test, _ in errors)

    def open(self, query="", **kw):
        if self.browser is None:
            self.browser = Browser(self.server, self.profile, downloads=self.downloads, **kw)
            self.browsers.append(self.browser)
        self.browser.open(query)
        return self.browser

    def restart_browser(self):
        """The browser closed and opened again on the same profile (what it keeps stays)."""
        self.browsers.remove(self.browser)
        self.browser.quit()
        self.browser = None

    def title(self, timeout=30):
        return self.browser.wait_state("the title screen with its controls in", title_ready, timeout)

    def tap_until(self, at, what, pred, tries=5, timeout=1.5):
        """Taps at a design point until the game shows it took the tap (a screen takes touches a
        little after it is built)."""
        for _ in range(tries):
            self.browser.tap(*at)
            try:
                return self.browser.wait_state(what, pred, timeout)
            except Failure:
                continue
        raise Failure("%s: not after %d taps at %s" % (what, tries, at))

    def native_replay(self, script, out):
        """The headless runner plays `script` in `out` (its screenshots and dumps land there)."""
        proc = subprocess.run([os.path.abspath(ARGS.native), "--headless", "--replay", script, "--seed", "1"], cwd=out,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        if proc.returncode != 0:
            raise Failure("the headless replay failed (%d): %s" % (proc.returncode, proc.stdout.decode()[-2000:]))

    def software_frames(self, script_text):
        """The software renderer's frames of a replay script: {screenshot name: Picture}."""
        out = web_kit.fresh_folder("veltroma-web-native-")
        self.addCleanup(web_kit.remove_folder, out)
        script = os.path.join(out, "script.txt")
        with open(script, "w") as f:
            f.write(script_text)
        self.native_replay(script, out)
        frames = {}
        for name in sorted(os.listdir(out)):
            if name.endswith(".png"):
                with open(os.path.join(out, name), "rb") as f:
                    frames[name] = web_kit.read_png(f.read())
        return frames

    def assert_shows(self, name, shot, frame, from_row=0):
        """The screenshot shows the software frame: every region of an 8 x 8 grid (its rows from
        `from_row` down) within LIKE_FRAME per channel on average. With --keep the screenshot is
        kept there."""
        col, row, diff = web_kit.worst_region(shot, frame, from_row=from_row)
        self.keep_picture(name, shot)
        self.assertLess(diff, LIKE_FRAME, "%s: region (%d, %d) of the canvas differs from the software frame by %.1f"
                        % (name, col, row, diff))

    def keep_picture(self, name, pic):
        if ARGS.keep:
            os.makedirs(ARGS.keep, exist_ok=True)
            web_kit.write_png(os.path.join(ARGS.keep, name), pic)

    def service_worker_in_charge(self):
        self.browser.driver.set_script_timeout(30)
        self.browser.driver.execute_async_script(
            "var done = arguments[0]; navigator.serviceWorker.ready.then(function () {"
            " if (navigator.serviceWorker.controller) { done(); return; }"
            " navigator.serviceWorker.addEventListener('controllerchange', function () { done(); }); });")


class StartTest(PageTest):
    def test_the_page_reaches_the_title_screen(self):
        self.open()
        st = self.browser.wait_state("the splash", lambda s: s.scene in ("SplashScreen", "Main_Screen"), 30)
        st = self.title()
        self.assertEqual(st.globals["screenSize"], [768, 1024])
        self.assertTrue(st.store.get("isGameLaunchFirstTime"))
        # The first visit wrote the first launch's defaults into the browser's keeping.
        self.assertEqual((st.store.get("isMusicOn"), st.store.get("isSoundOn"), st.store.get("isReviewCancle")),
                         (True, True, 0))
        self.assertEqual(st.d["audio"]["music"]["file"], "bg_sound.mp3")

    def test_every_request_goes_to_the_pages_own_origin(self):
        self.open()
        self.title()
        self.service_worker_in_charge()
        self.browser.reload()
        self.title()
        urls = self.browser.requested_urls()
        self.assertTrue(urls, "no request was seen at all")
        foreign = [u for u in urls if not (u.startswith(self.server.origin + "/") or u.startswith("blob:")
                                           or u.startswith("data:"))]
        self.assertEqual(foreign, [], "requests left the page's origin")
        for name in ("/veltroma.wasm", "/veltroma.data", "/manifest.webmanifest"):
            self.assertIn(self.server.origin + name, urls)
        self.assertIn("/sw.js", self.server.requests)   # the service worker's own fetches reach the server


class KeepTest(PageTest):
    def test_the_music_switch_is_remembered_after_a_reload_and_a_new_browser(self):
        self.open()
        self.title()
        st = self.tap_until(SOUND_AT, "the music switched off",
                            lambda s: s.globals.get("isMusicOn") is False and s.store.get("isMusicOn") is False)
        self.assertEqual(st.node("sound_button")["image"], "soundof1.png")
        self.assertEqual(st.d["audio"]["music_volume"], 0)
        time.sleep(0.5)   # the write to IndexedDB (it follows the store's flush within a frame)
        self.browser.reload()
        st = self.title()
        self.assertIs(st.globals["isMusicOn"], False)
        self.assertEqual(st.node("sound_button")["image"], "soundof1.png")
        self.assertEqual(st.d["audio"]["music_volume"], 0)
        # ... and in a browser started again on the same profile, with it back on.
        self.tap_until(SOUND_AT, "the music switched on", lambda s: s.store.get("isMusicOn") is True)
        time.sleep(0.5)
        self.restart_browser()
        self.open()
        st = self.title()
        self.assertIs(st.globals["isMusicOn"], True)
        self.assertEqual(st.node("sound_button")["image"], "sounodn1.png")

    def test_a_tab_closed_right_after_a_switch_keeps_a_whole_store(self):
        # Switched and closed at once, again and again: each time the store read back is a whole
        # one (the game starts without a word about a damaged store) holding one of the two values.
        self.open()
        self.title()
        for round_ in range(3):
            self.browser.tap(*SOUND_AT)
            time.sleep(0.02 * round_)
            self.restart_browser()
            self.open()
            st = self.title()
            self.assertIn(st.store.get("isMusicOn"), (True, False))
            self.assertEqual(st.store.get("isGameLaunchFirstTime"), True)
            # (A damaged store would have said so on the console, which tearDown reads.)


class BrowserWaysTest(PageTest):
    def test_escape_and_the_back_gesture_are_the_back_key(self):
        self.open()
        self.title()
        self.tap_until(PLAY_AT, "level selection", lambda s: s.scene == "Level_Screen")
        self.browser.wait_scene("Level_Screen")
        self.browser.wait_state("the rating prompt", lambda s: s.dialog() == "rating", 10)
        # The back key closes the prompt ("later"), then leads back to the title screen.
        self.browser.key("escape")
        self.browser.wait_state("the prompt closed", lambda s: s.dialog() == "" and s.store.get("isReviewCancle") == 2, 5)
        for _ in range(4):   # a screen takes the back key a little after it is built
            self.browser.driver.back()
            try:
                self.browser.wait_state("the title screen after the back gesture", lambda s: s.scene == "Main_Screen", 1.5)
                break
            except Failure:
                self.browser.tap(700, 80)   # a touch puts the page's own entry back on the history
        st = self.title()
        self.assertEqual(self.browser.driver.current_url.rstrip("/"), self.server.origin, "the page was left")
        # On the title screen the back key asks whether to leave.
        self.browser.tap(700, 80)
        self.browser.key("escape")
        st = self.browser.wait_state("the exit dialog", lambda s: s.dialog() == "exit", 5)
        self.browser.key("escape")   # "no"
        self.browser.wait_state("the exit dialog closed", lambda s: s.dialog() == "", 5)

    def test_a_hidden_page_is_the_background(self):
        self.open()
        st = self.title()
        self.assertTrue(st.d["audio"]["music"]["playing"])
        self.browser.driver.minimize_window()   # the page is hidden (as behind another tab or app)
        st = self.browser.wait_state("the game in the background",
                                     lambda s: s.d["audio"]["music"]["paused"], 5)
        first = st.frame
        time.sleep(1.0)
        st = self.browser.state()
        self.assertEqual(st.frame, first, "the game's time went on while its page was hidden")
        self.assertIn("stopSession", [c["op"] for c in st.d["calls"] if c["to"] == "analytics"])
        self.browser.driver.maximize_window()
        st = self.browser.wait_state("the game in the foreground again",
                                     lambda s: not s.d["audio"]["music"]["paused"] and s.frame > first, 5)


def gate_digits(st):
    """The digits the open gate asks for, read from the words it shows (host_word_<d>.png)."""
    digits = []
    for i in range(3):
        image = st.node("host_gate_word_%d" % i, st.overlay)["image"]
        m = re.search(r"host_word_(\d)\.png$", image)
        if not m:
            raise Failure("the gate's word %d shows %r" % (i, image))
        digits.append(int(m.group(1)))
    return digits


def key_at(digit):
    """The gate's keypad: 1 2 3 4 5 over 6 7 8 9 0."""
    k = (digit - 1) % 10
    return 164 + 110 * (k % 5), 455 if k < 5 else 345


class GateTest(PageTest):
    def open_gate(self):
        return self.tap_until(MORE_APPS_AT, "the grown-ups' gate",
                              lambda s: s.dialog() == "gate" and s.node("host_gate", s.overlay)["actions"] == 0
                              and s.node("host_gate", s.overlay)["scale"] == [1.0, 1.0])

    def test_a_link_opens_only_past_the_gate_in_a_tab_that_cannot_reach_back(self):
        self.open()
        self.title()
        game = self.browser.driver.current_window_handle
        # Closed without an answer: nothing opens.
        self.open_gate()
        self.browser.tap(668, 766)
        self.browser.wait_state("the gate closed", lambda s: s.dialog() == "", 5)
        time.sleep(0.5)
        self.assertEqual(self.browser.driver.window_handles, [game])
        # Answered: the parents' page, in a tab of its own.
        time.sleep(1.0)   # the title screen takes touches again a second after the last one
        st = self.open_gate()
        for digit in gate_digits(st):
            self.browser.tap(*key_at(digit))
            time.sleep(0.15)
        poll("a new tab", lambda: len(self.browser.driver.window_handles) == 2, 10)
        tab = [h for h in self.browser.driver.window_handles if h != game][0]
        self.browser.driver.switch_to.window(tab)
        poll("the parents' page", lambda: self.browser.driver.current_url.startswith(self.server.origin + "/parents.html"), 10)
        self.assertIsNone(self.browser.run("return window.opener"), "the new tab can reach the game's page")
        self.browser.driver.close()
        self.browser.driver.switch_to.window(game)
        self.browser.wait_state("the gate gone", lambda s: s.dialog() == "", 5)


class SoundTest(PageTest):
    def audio(self):
        return self.browser.run(
            "var a = EngineWeb.audio; return a ? {state: a.state, voices: Object.keys(EngineWeb.voices),"
            " time: a.currentTime} : null;")

    def test_the_page_is_silent_until_touched_and_then_the_music_plays_from_where_it_got_to(self):
        self.open()
        st = self.title()
        self.assertEqual(st.d["audio"]["music"]["file"], "bg_sound.mp3")
        a = self.audio()
        self.assertIsNotNone(a, "no Web Audio")
        self.assertNotEqual(a["state"], "running", "sound before the page was touched")
        self.assertEqual(a["voices"], [])
        time.sleep(1.0)
        self.browser.tap(700, 80)   # a touch on the title's background
        poll("the page's sound let out", lambda: (self.audio() or {}).get("state") == "running", 5)
        poll("the music sounding", lambda: "0" in self.audio()["voices"], 5)
        # The title music is where it would have been had it been heard from the start: more than
        # the second slept above into the piece, not at its start.
        started = self.browser.run("var v = EngineWeb.voices[0]; return v ? v.offset : null;")
        self.assertIsNotNone(started)
        self.assertGreater(started, 1.0)
        # The switch on the title screen silences it (the music plays on at volume 0).
        self.tap_until(SOUND_AT, "the music off", lambda s: s.globals.get("isMusicOn") is False)
        gain = self.browser.run("return EngineWeb.voices[0].gain.gain.value")
        self.assertEqual(gain, 0)


class LanguageTest(PageTest):
    def test_the_dialogs_speak_the_first_of_the_browsers_languages_the_game_has(self):
        # Italian first (the game has no Italian words), then Austrian German: the dialogs are German.
        self.open(languages=["it-IT", "de-AT", "en"])
        self.assertEqual(self.browser.run("return navigator.languages.slice(0, 2)"), ["it-IT", "de-AT"])
        self.title()
        self.browser.tap(700, 80)
        self.browser.key("escape")
        st = self.browser.wait_state("the exit dialog", lambda s: s.dialog() == "exit", 5)
        images = set()

        def walk(n):
            if n.get("image"):
                images.add(n["image"])
            for c in n.get("children", []):
                walk(c)
        walk(st.node("host_exit", st.overlay))
        self.assertIn("lang/de/host_text_leave.png", images)
        # ... and the links lead to the parents' page in German.
        self.browser.key("escape")
        self.browser.wait_state("the exit dialog closed", lambda s: s.dialog() == "", 5)
        time.sleep(1.0)
        st = self.tap_until(MORE_APPS_AT, "the grown-ups' gate",
                            lambda s: s.dialog() == "gate" and s.node("host_gate", s.overlay)["actions"] == 0)
        for digit in gate_digits(st):
            self.browser.tap(*key_at(digit))
            time.sleep(0.15)
        game = self.browser.driver.current_window_handle
        poll("a new tab", lambda: len(self.browser.driver.window_handles) == 2, 10)
        self.browser.driver.switch_to.window([h for h in self.browser.driver.window_handles if h != game][0])
        poll("the German parents' page",
             lambda: self.browser.driver.current_url == self.server.origin + "/parents.de.html", 10)
        self.assertEqual(self.browser.run("return document.documentElement.lang"), "de")
        self.browser.driver.close()
        self.browser.driver.switch_to.window(game)


class VersionTest(PageTest):
    def test_a_new_version_takes_over_on_the_next_visit_and_is_never_mixed_with_the_old(self):
        # Version 1 as a server has had it for an hour. (Files the build wrote seconds before, with
        # the new version's files seconds younger, leave the new worker waiting for good on the
        # next visit, in every run here: the browser's heuristic caching on the files' dates is the
        # likely cause; a version is not replaced within a minute of its own release in practice.)
        built = self.server.folder
        old = web_kit.fresh_folder("veltroma-web-v1-")
        self.addCleanup(web_kit.remove_folder, old)
        an_hour_ago = time.time() - 3600
        for name in os.listdir(built):
            shutil.copy(os.path.join(built, name), os.path.join(old, name))
            os.utime(os.path.join(old, name), (an_hour_ago, an_hour_ago))
        self.server.folder = old
        # Version 2: the same page with a changed index.html, and the service worker naming it.
        new = web_kit.fresh_folder("veltroma-web-v2-")
        self.addCleanup(web_kit.remove_folder, new)
        for name in os.listdir(old):
            shutil.copy(os.path.join(old, name), os.path.join(new, name))
        with open(os.path.join(new, "index.html"), encoding="utf-8") as f:
            page = f.read()
        with open(os.path.join(new, "index.html"), "w", encoding="utf-8") as f:
            f.write(page.replace("<title>", '<meta name="page-version" content="2">\n<title>'))
        with open(os.path.join(new, "sw.js"), encoding="utf-8") as f:
            worker = f.read()
        v1 = re.search(r"var VERSION = '([0-9a-f]+)';", worker).group(1)
        with open(os.path.join(new, "sw.js"), "w", encoding="utf-8") as f:
            f.write(worker.replace(v1, "2" * len(v1)))

        def version():
            return self.browser.run("var m = document.querySelector('meta[name=page-version]');"
                                    "return m ? m.content : '1';")

        def workers():
            return self.browser.driver.execute_async_script(
                "var done = arguments[0]; navigator.serviceWorker.getRegistration().then(function (r) {"
                " var c = navigator.serviceWorker.controller;"
                " function d(w) { return w ? w.state + (w === c ? ' (in charge)' : '') : 'none'; }"
                " done('installing ' + d(r.installing) + ', waiting ' + d(r.waiting) + ', active ' + d(r.active)); });")

        def caches():
            return sorted(self.browser.driver.execute_async_script(
                "var done = arguments[0]; caches.keys().then(done);"))

        self.open()
        self.title()
        self.service_worker_in_charge()
        self.assertEqual(caches(), ["veltroma-" + v1])
        # The server has the new version now: this visit is still all of the old one...
        self.server.folder = new
        self.browser.reload()
        self.title()
        self.assertEqual(version(), "1")
        poll("the new version fetched and waiting", lambda: self.browser.driver.execute_async_script(
            "var done = arguments[0]; navigator.serviceWorker.getRegistration().then(function (r) {"
            " done(!!(r && r.waiting)); });"), 60)
        self.assertEqual(version(), "1", "a page of the old version changed under the player")
        self.assertEqual(caches(), sorted(["veltroma-" + v1, "veltroma-" + "2" * len(v1)]))
        # ... and the next visit is all of the new one, the old cache gone.
        self.browser.reload()
        try:
            poll("the new version's page", lambda: self.browser.ready() and version() == "2", 60)
        except web_kit.Failure as failure:
            raise web_kit.Failure("%s (page of version %s; %s)" % (failure, version(), workers())) from None
        self.title()
        self.assertEqual(caches(), ["veltroma-" + "2" * len(v1)])
        # Offline, it is the new version that plays.
        self.server.stop()
        self.browser.reload()
        self.title()
        self.assertEqual(version(), "2")


class OfflineTest(PageTest):
    def test_with_the_server_stopped_a_reload_still_plays_from_the_cache(self):
        self.open()
        self.title()
        self.service_worker_in_charge()
        self.server.stop()
        self.browser.reload()
        st = self.title()
        self.assertTrue(st.store.get("isGameLaunchFirstTime"))
        self.tap_until(PLAY_AT, "level selection, offline", lambda s: s.scene == "Level_Screen")
        # ... and in a new browser on the same profile, the next day with no network at all.
        self.restart_browser()
        self.open()
        self.title()


class DrawTest(PageTest):
    """What the canvas shows: the picture in its 3:4 rectangle at the device's pixel ratio with the
    backdrop around it, and the same picture again after the browser took the WebGL context away
    and gave it back."""

    def still_title(self, query="?seed=1&steps=manual", **kw):
        """The title screen with its controls in, the game's time stopped there (manual steps)."""
        b = self.open(query, **kw)
        b.wait_state("the game launched", lambda s: s.scene == "SplashScreen", 30)
        b.step(int(6.5 * 60))
        st = b.wait_state("the title screen with its controls in", title_ready, 5)
        b.wait_shown()
        return st

    def test_a_lost_context_comes_back_with_the_next_frame_drawn_whole(self):
        self.still_title()
        b = self.browser
        frames = self.software_frames(TITLE_SCRIPT + "wait 0.5\nscreenshot later.png\n")
        self.assert_shows("title.png", b.screenshot(), frames["title.png"])
        # The canvas's own context (asked again, the browser hands out the one the game made).
        self.assertTrue(b.run("window.loseContext = document.getElementById('canvas').getContext('webgl')"
                              ".getExtension('WEBGL_lose_context'); return !!loseContext;"), "no WEBGL_lose_context")
        b.run("loseContext.loseContext();")
        poll("the game to hear of the lost context", lambda: b.run("return Module.engineContextLosses || 0") == 1, 10)
        # Without a context the game goes on, undrawn.
        b.step(30)
        self.assertEqual(b.state().scene, "Main_Screen")
        b.run("loseContext.restoreContext();")
        poll("the context back", lambda: b.run("return Module.engineContextRestores || 0") == 1, 10)
        b.wait_shown()
        self.assert_shows("restored.png", b.screenshot(), frames["later.png"])

    def test_a_wide_screen_at_twice_the_pixels_shows_the_picture_centred_on_the_backdrop(self):
        self.still_title(width=1024, height=600, scale=2)
        b = self.browser
        left, top, cw, ch, pw, ph = b.canvas_geometry()
        self.assertEqual((pw, ph), (2048, 1200), "the canvas is not at the device's pixel ratio")
        page = b.page_screenshot()
        self.assertEqual((page.width, page.height), (2048, 1200))
        x, y, w, h = web_kit.picture_rect(2048, 1200)
        self.assertEqual((x, y, w, h), (574, 0, 900, 1200))
        # The bands: the backdrop's pale pink (with its pattern), nowhere the game's black.
        pink = 0
        for px in list(range(10, x - 40, 37)) + list(range(x + w + 40, 2048 - 10, 37)):
            for py in range(10, 1200, 53):
                r, g, bl = page.pixel(px, py)
                pink += r > 200 and bl > 180 and g > 160
        self.assertGreater(pink, 0.9 * (len(range(10, x - 40, 37)) * 2 * len(range(10, 1200, 53))))
        # The picture: the title screen as the software frame of the same moment shows it.
        shot = b.screenshot()
        self.assertEqual((shot.width, shot.height), (900, 1200))
        frames = self.software_frames(TITLE_SCRIPT)
        self.assert_shows("wide_title.png", shot, frames["title.png"])


class ShareTest(PageTest):
    def test_the_share_downloads_the_picture_the_canvas_shows_without_the_panel(self):
        # The demo's way to step 1, then the settings panel and its share button.
        with open(os.path.join(ARGS.replay_dir, "web_play.txt")) as f:
            text = f.read()
        way = text[:text.index("screenshot 04_step1.png")]
        frames = self.software_frames(way + "screenshot step1.png\n")
        self.open("?seed=1&steps=manual")
        b = self.browser
        b.wait_state("the game launched", lambda s: s.scene == "SplashScreen", 30)
        web_kit.PageReplay(b, None).run(web_kit.parse_replay(way))
        replay = web_kit.PageReplay(b, None)
        replay.run([(0, "tap", ["64", "962"]), (0, "wait", ["1"])])
        st = b.wait_state("the settings panel open", lambda s: s.node("share_button")["visible"]
                          and s.node("share_button")["actions"] == 0, 1)
        replay.run([(0, "tap", [str(v) for v in State.centre(st.node("share_button"))])])
        shared = poll("the picture downloaded", lambda: [n for n in os.listdir(self.downloads) if n.endswith(".png")], 10)
        b.step(1)
        b.wait_state("the 'Saved' card", lambda s: s.dialog() == "saved", 5)
        with open(os.path.join(self.downloads, shared[0]), "rb") as f:
            picture = web_kit.read_png(f.read())
        # The canvas's own pixels (768 x 1024 here): the scene as it was before the panel opened,
        # and the panel (the top eighth, where the gear was before it) not in the picture.
        self.assertEqual((picture.width, picture.height), (768, 1024))
        self.assert_shows(shared[0], picture, frames["step1.png"], from_row=1)
        self.assertGreater(web_kit.worst_region(picture, frames["step1.png"])[2], 2 * LIKE_FRAME,
                           "the gear is in the shared picture")


class ReplayTest(PageTest):
    """The demo played in the page with real touches, frame by frame as the headless runner plays
    it (tests/replays/web_play.txt): the game must end in the same state, and every scene's
    screenshot must show what the software-rendered frame of the same moment shows."""

    def test_the_demo_played_in_the_page_ends_as_the_headless_replay_does(self):
        script = os.path.abspath(os.path.join(ARGS.replay_dir, "web_play.txt"))
        native = web_kit.fresh_folder("veltroma-web-native-")
        self.addCleanup(web_kit.remove_folder, native)
        self.native_replay(script, native)
        with open(os.path.join(native, "end.json")) as f:
            expected = json.load(f)
        frames = {}
        for name in sorted(os.listdir(native)):
            if name.endswith(".png"):
                with open(os.path.join(native, name), "rb") as f:
                    frames[name] = web_kit.read_png(f.read())

        self.open("?seed=1&steps=manual")
        st = self.browser.wait_state("the game launched", lambda s: s.scene == "SplashScreen", 30)
        self.assertEqual(st.frame, 0, "the game's time ran before the test asked for it")
        with open(script) as f:
            commands = web_kit.parse_replay(f.read())
        replay = web_kit.PageReplay(self.browser, None)
        replay.run(commands)
        got = replay.dumps["end.json"].d
        # The page's host answers the rating prompt with a tap on its button, which sounds as every
        # button does; the headless runner has no host and gives the answer straight to the game.
        effects = got["audio"]["effects"]
        for frame in replay.host_taps:
            tap = next((e for e in effects if e["file"] == "tap button.mp3" and frame <= e["frame"] <= frame + 1), None)
            self.assertIsNotNone(tap, "the host's button at frame %d did not tap" % frame)
            effects.remove(tap)

        for key in ("frame", "time", "scene", "transition", "globals", "store", "audio", "traces", "tree", "nails"):
            self.assertEqual(got.get(key), expected.get(key), "the dumps differ in %r" % key)
        self.assertEqual(len(got["nails"]), 1)

        # Every scene on the canvas as the software renderer drew the same frame, and not as the
        # next scene that looks clearly different.
        names = sorted(replay.shots)
        self.assertEqual(names, sorted(frames))
        self.assertGreaterEqual(len(names), 12)
        for i, name in enumerate(names):
            shot = replay.shots[name]
            self.assert_shows(name, shot, frames[name])
            for other in names[i + 1:] + names[:i]:
                if web_kit.worst_region(frames[other], frames[name])[2] > 4 * LIKE_FRAME:
                    self.assertGreater(web_kit.worst_region(shot, frames[other])[2], 2 * LIKE_FRAME,
                                       "%s looks like %s on the canvas" % (name, other))
                    break

        # The finished nail is kept with the settings: the page opened again shows it on its hand.
        time.sleep(0.5)
        self.browser.open("?seed=1")
        st = self.title()
        self.assertEqual(st.d["nails"], got["nails"])
        self.assertEqual(st.store.get("isReviewCancle"), 0, "the 'later' of the last visit lasts one visit")


def main():
    global ARGS
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--site", required=True)
    ap.add_argument("--native", default="")
    ap.add_argument("--replay-dir", default="")
    ap.add_argument("--keep", default="")
    ap.add_argument("--skip", default="", help="skip every test, saying why")
    ap.add_argument("tests", nargs="*")
    ARGS = ap.parse_args()
    if ARGS.skip:
        print("web: skipped: " + ARGS.skip)
        return web_kit.SKIP
    missing = web_kit.missing_tools()
    if missing:
        print("web: skipped: Chromium cannot be run here, missing " + missing)
        return web_kit.SKIP
    if not os.path.isfile(os.path.join(ARGS.site, "index.html")):
        print("web: the page's folder %s has no index.html (build the web build first)" % ARGS.site)
        return 1
    loader = unittest.TestLoader()
    module = sys.modules[__name__]
    suite = loader.loadTestsFromNames(ARGS.tests, module) if ARGS.tests else loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
