#!/usr/bin/env python3
"""The whole game played in a real window under Xvfb, as a person would, with the mouse and the keys.

    play_through.py --exe build/app/veltroma --assets build/assets/out [--size 840x630] [--banner]
                    [--shots DIR] [--keep]

Starts a private Xvfb, the game on a fresh data folder (pictures folder, home and caches in a temporary
folder too), then: splash, title screen, play, the rating prompt ("later"), a hand design, the three tools
of step 1 dragged over the nail, a texture and a colour in step 2, the dryer in step 3, two stickers in
step 4 added, dragged, turned and one deleted, Next back to level selection, another design, the
settings panel's music switch and share, the back key three times (level selection, title screen, the
exit dialog) and the exit dialog's "yes". After every step it takes a screenshot of the window and checks
regions of it against the game's own images; at the end it checks the store file and the shared picture.

The game is asked for its state dump (veltroma --state-file, SIGUSR1) to wait for what the game is doing
instead of sleeping for fixed times, and to learn where the random stickers landed.

Exit status 0 when everything held, 1 on a failure (the screenshots are kept and their paths printed),
77 when Xvfb, xdotool or ImageMagick is missing (the test is skipped).
"""

import argparse
import glob
import math
import os
import shutil
import signal
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from e2e_kit import (Assets, Failure, Fill, Game, Image, Region, Screen, Sprite, Window, XServer,  # noqa: E402
                     deadline_poll, read_picture, tool_path)

SKIP = 77
BANNER_RATIO = 0.914

# The nail colour table of the painting step (index 0: white, untinted).
NAIL_COLORS = [
    (255, 255, 255), (36, 32, 40), (255, 255, 255), (224, 172, 140), (128, 20, 56), (136, 56, 200),
    (196, 168, 255), (28, 36, 100), (44, 92, 220), (120, 196, 255), (0, 184, 190), (150, 232, 200),
    (40, 160, 80), (160, 216, 56), (255, 226, 64), (200, 154, 40), (255, 150, 30), (255, 122, 96),
    (255, 176, 208), (255, 64, 150), (214, 32, 52),
]

BACKGROUNDS = {
    "SplashScreen": "Default1.png",
    "Main_Screen": "main_background.png",
    "Level_Screen": "LevelScreen_BG.png",
    "PlayArea": "PlayArea_bg.png",
}

CUT_POINTS = {5: (349, 979), 4: (352, 941), 3: (352, 907), 2: (350, 865)}
THUMBNAILS = {1: (220, 729), 2: (582, 686), 3: (183, 282), 4: (540, 252)}
NEXT_AT = (707, 962)
# Where the salon steps show their background: the two ends of the rainbow beside the hand.
PLAY_AREA_FREE = [Region(20, 262, 205, 560), Region(500, 262, 630, 560)]
GEAR_AT = (64, 962)


class Play:
    def __init__(self, args, game, window, shots_dir):
        self.args = args
        self.game = game
        self.win = window
        self.assets = Assets(args.assets)
        self.shots_dir = shots_dir
        self.shots = []          # paths of every screenshot taken
        self.checks = []         # (screenshot, check, matched, considered, fraction, passed)
        self.phases = []         # (name, seconds)
        self.squeeze = 1.0
        self.t0 = time.monotonic()
        self.phase_start = self.t0

    # ------------------------------------------------------------ bookkeeping

    def phase(self, name):
        now = time.monotonic()
        self.phases.append((name, now - self.phase_start))
        self.phase_start = now
        print("  [%6.1f s] %s" % (now - self.t0, name), flush=True)

    def sprite(self, image, pos, **kw):
        return Sprite(self.assets(image), pos, name=image, **kw)

    def state(self):
        return self.game.state()

    def wait_state(self, what, pred, timeout=10.0, interval=0.1):
        """Polls the state dump until pred(state) holds; returns that state. `timeout` is in the game's
        own seconds (the `time` of its dumps), counted from the first dump: what the game does takes
        that long in its time, and on a busy machine its clock runs behind the wall's (a frame moves it
        by 0.1 s at most). The wall's clock only stops a game that no longer moves at all."""
        first = None
        wall_start = time.monotonic()
        wall_cap = max(60.0, 10.0 * timeout)
        while True:
            last = self.state()
            if pred(last):
                return last
            if first is None:
                first = last
            waited = last.d["time"] - first.d["time"]
            if waited >= timeout or time.monotonic() - wall_start >= wall_cap:
                raise Failure("timed out after %.1f s of the game's time (%.1f s on the wall's) waiting for %s "
                              "(last seen: scene %s, transition %s, dialog %r)"
                              % (waited, time.monotonic() - wall_start, what, last.scene, last.transition,
                                 last.dialog()))
            time.sleep(interval)

    def game_sleep(self, seconds):
        """Lets `seconds` of the game's time pass (not the wall's: see wait_state)."""
        start = self.state().d["time"]
        self.wait_state("%.1f s of the game's time" % seconds, lambda s: s.d["time"] - start >= seconds,
                        seconds + 1.0, 0.02)

    def wait_scene(self, name, timeout=12.0):
        st = self.wait_state("scene %s" % name, lambda s: s.scene == name and s.settled, timeout)
        self.squeeze = st.squeeze()
        return st

    def shot(self, label):
        with self.game.paused():
            img = self.win.grab()
        path = os.path.join(self.shots_dir, "%02d_%s.png" % (len(self.shots) + 1, label))
        img.write_png(path)
        self.shots.append(path)
        return Screen(img, self.squeeze), path

    def _record(self, screen_path, result, passed, screen):
        self.checks.append((os.path.basename(screen_path), result.name, result.matched, result.considered,
                            result.fraction, passed))
        if not passed:
            marked = screen.image.copy()
            for i, j, ok in result.points:
                marked.mark(i, j, (0, 200, 0) if ok else (255, 0, 0))
            marked_path = screen_path[:-4] + "_" + result.name.replace(" ", "_") + "_points.png"
            marked.write_png(marked_path)
            self.shots.append(marked_path)

    def expect(self, shot, name, layers, regions, min_frac=0.85, min_points=25, step=8.0, tol=16):
        screen, path = shot
        r = screen.score(name, layers, regions, step=step, tol=tol)
        passed = r.considered >= min_points and r.fraction >= min_frac
        self._record(path, r, passed, screen)
        if not passed:
            raise Failure("%s: %s matched at %d of %d sampled points (%.0f %%, needed %.0f %% of at least %d)"
                          % (os.path.basename(path), name, r.matched, r.considered, 100 * r.fraction,
                             100 * min_frac, min_points))
        return r

    def expect_not(self, shot, name, layers, regions, max_frac=0.5, min_points=25, step=8.0, tol=16, unlike=None):
        """The layers do NOT show there (what a wrong picture would look like). With `unlike` (the
        right picture), only the points where the two pictures clearly differ are looked at."""
        screen, path = shot
        r = screen.score(name, layers, regions, step=step, tol=tol, unlike=unlike)
        passed = r.considered >= min_points and r.fraction <= max_frac
        self._record(path, r, passed, screen)
        if not passed:
            raise Failure("%s: %s should not show, but matched at %d of %d sampled points (%.0f %%)"
                          % (os.path.basename(path), name, r.matched, r.considered, 100 * r.fraction))
        return r

    def expect_background(self, shot, scene, regions, extra=()):
        """The scene's background is the right one: among the four backgrounds of the game only the
        expected one matches the free regions of the screen."""
        expected = BACKGROUNDS[scene]
        right = [self.sprite(expected, (384, 512))] + list(extra)
        self.expect(shot, "background %s" % expected, right, regions, min_frac=0.9, tol=12, step=6)
        for other in sorted(set(BACKGROUNDS.values()) - {expected}):
            self.expect_not(shot, "not background %s" % other, [self.sprite(other, (384, 512))] + list(extra),
                            regions, max_frac=0.15, tol=12, step=6, unlike=right)

    def expect_next(self, shot, shown, below):
        """The Next button at the top right: hidden, or shown (it pulses between s and 1.1 s)."""
        centre = Region(NEXT_AT[0] - 34, NEXT_AT[1] - 34, NEXT_AT[0] + 34, NEXT_AT[1] + 34)
        if not shown:
            self.expect(shot, "no Next button", below, [centre], min_frac=0.9, step=4)
            return
        self.expect_not(shot, "no Next button", below, [centre], max_frac=0.4, step=4)
        screen, path = shot
        best = None
        for k in range(0, 11):
            scale = 1.0 + 0.01 * k
            r = screen.score("Next button", below + [self.sprite("Next_1.png", NEXT_AT, scale=scale)], [centre],
                             step=4)
            if best is None or r.fraction > best.fraction:
                best = r
        passed = best.considered >= 25 and best.fraction >= 0.8
        self._record(path, best, passed, screen)
        if not passed:
            raise Failure("%s: the Next button matched at only %.0f %% of %d points"
                          % (os.path.basename(path), 100 * best.fraction, best.considered))

    # ------------------------------------------------------------ input

    def tap(self, x, y, in_scene=True):
        self.win.tap(x, y, self.squeeze if in_scene else 1.0)

    # Boxes in the state dump are where a node is on screen, that is squeezed with the scene; these
    # give them in the scene's own design space, where the rest of the test works.
    def box(self, node):
        x, y, w, h = node["box"]
        r = self.squeeze
        return x, 1024.0 - (1024.0 - y) / r, w, h / r

    def centre(self, node):
        x, y, w, h = self.box(node)
        return x + w / 2.0, y + h / 2.0

    def inside(self, node, x, y, margin=0.0):
        bx, by, bw, bh = self.box(node)
        return bx + margin <= x <= bx + bw - margin and by + margin <= y <= by + bh - margin

    def back_key(self, what, pred, tries=4):
        """Escape (the back key) until the game reacts (a screen ignores it in its first second)."""
        for _ in range(tries):
            self.win.key("Escape")
            try:
                return self.wait_state(what, pred, timeout=1.5)
            except Failure:
                continue
        raise Failure("the back key did not lead to %s after %d presses" % (what, tries))

    # ------------------------------------------------------------ the play-through

    def run(self):
        a = self.args
        if (self.win.win_w, self.win.win_h) != (a.width, a.height):
            # Stopped meanwhile: the splash's 2.5 s are the game's, not spent waiting for xdotool.
            with self.game.paused():
                self.win.resize(a.width, a.height)
            # The frames drawn after the game has seen the new size.
            first = self.state().d["frame"]
            self.wait_state("frames at the new window size", lambda s: s.d["frame"] >= first + 3, 5, 0.02)
        print("window %s: %d x %d, picture %d x %d%s" % (self.win.id, self.win.win_w, self.win.win_h, self.win.w, self.win.h,
                                                    ", banner on" if a.banner else ""),
              flush=True)
        self.splash()
        self.title()
        self.level_first()
        self.step1(design=3)
        self.step2()
        self.step3()
        self.step4()
        self.level_again()
        self.settings(design=2)
        self.back_to_title()
        self.exit_dialog()
        self.after_exit()

    def splash(self):
        st = self.state()
        if st.scene != "SplashScreen":
            raise Failure("the game did not start on the splash (scene %r at %.2f s)" % (st.scene, st.d["time"]))
        shot = self.shot("splash")
        # The splash's 2.5 s may end while the picture is taken (a very slow start): only a picture
        # taken while the splash still runs is checked.
        if self.state().scene == "SplashScreen":
            self.expect_background(shot, "SplashScreen", [Region(10, 10, 758, 1014)])
        else:
            print("  note: the splash was over before its screenshot was taken; not checked", flush=True)
        self.phase("splash")

    def title(self):
        def ready(s):
            if s.scene != "Main_Screen" or not s.settled:
                return False
            play = s.node("play_button")
            if play["pos"] != [591.0, 294.0] or play["actions"] != 0:
                return False
            if self.args.banner:
                return abs(s.squeeze() - BANNER_RATIO) < 1e-3 and s.tree.get("actions", 0) == 0
            return True
        st = self.wait_state("the title screen with its controls in", ready, timeout=15)
        self.squeeze = st.squeeze()
        if self.args.banner and abs(float(st.store.get("AdScaleRatio", 0)) - BANNER_RATIO) > 1e-3:
            raise Failure("the banner is shown but the store holds AdScaleRatio %r" % st.store.get("AdScaleRatio"))
        shot = self.shot("title")
        bg = self.sprite("main_background.png", (384, 512))
        free = [Region(430, 490, 760, 740), Region(690, 10, 760, 370), Region(10, 998, 760, 1020)]
        self.expect_background(shot, "Main_Screen", free)
        self.expect(shot, "music switch on (sounodn1.png)", [bg, self.sprite("sounodn1.png", (480, 408))],
                    [Region(436, 364, 524, 452)], step=4)
        self.check_band(shot, bg)
        self.phase("title screen")

        # The more-apps button: its address waits behind the host's grown-ups' gate, which is closed.
        self.tap(694, 430)
        self.wait_state("the grown-ups' gate", lambda s: s.dialog() == "gate"
                        and s.overlay_node("host_gate")["scale"] == [1.0, 1.0]
                        and s.overlay_node("host_gate")["actions"] == 0, 4, 0.05)
        shot = self.shot("gate")
        gate = [Sprite(self.assets("host_gate_card.png"), (384, 512), in_scene=False, name="gate card")]
        for k in range(10):
            digit = (k + 1) % 10
            gate.append(Sprite(self.assets("host_key_%d.png" % digit), (164.0 + 110.0 * (k % 5), 455.0 if k < 5 else 345.0),
                               in_scene=False, name="key %d" % digit))
        self.expect(shot, "the gate's keypad", gate, [Region(60, 212, 708, 505, in_scene=False)], step=6)
        self.tap(668, 766, in_scene=False)   # its close button
        st = self.wait_state("the gate closed", lambda s: s.dialog() == "", 3)
        opened = [c for c in st.d.get("calls", []) if c.get("to") == "url"]
        if opened:
            raise Failure("an address was opened without the gate's answer: %s" % opened)
        self.phase("more apps: the grown-ups' gate, closed")

    def check_band(self, shot, scene_bg):
        """The host's banner fills the bottom band when it is on and the scene is squeezed above it;
        without it the scene reaches the bottom edge."""
        band = Region(4, 4, 764, 84, in_scene=False)
        banner = Sprite(self.assets("host_banner.png"), (0, 0), anchor=(0, 0), in_scene=False, name="banner")
        if self.args.banner:
            self.expect(shot, "banner band", [banner], [band], step=4)
        else:
            self.expect_not(shot, "banner band", [banner], [band], max_frac=0.3, step=4)

    def level_first(self):
        # The title screen takes touches again 1 s after the more-apps tap.
        for _ in range(4):
            self.tap(591, 294)
            try:
                self.wait_state("the play button's move", lambda s: s.scene == "Level_Screen", 1.5)
                break
            except Failure:
                continue
        self.wait_scene("Level_Screen")
        st = self.wait_state("the rating prompt of the first interstitial request",
                             lambda s: s.dialog() == "rating" and s.overlay_node("host_rating")["scale"] == [1.0, 1.0]
                             and s.overlay_node("host_rating")["actions"] == 0, timeout=8)
        st = self.wait_state("the thumbnails in place",
                             lambda s: all(s.node("thumbnails[%d]" % n)["actions"] == 0 for n in range(1, 5)),
                             timeout=5)
        shot = self.shot("rating_prompt")
        level = self.level_layers()
        dim = Fill((40, 10, 30), 120)
        card = Sprite(self.assets("host_dialog.png"), (384, 560), in_scene=False, name="card")
        self.expect(shot, "rating card", level + [dim, card], [Region(140, 664, 628, 734, in_scene=False)], step=4)
        self.expect(shot, "dimmed level selection", level + [dim], [Region(110, 760, 760, 1015)])
        self.tap(384, 518, in_scene=False)    # "later"
        st = self.wait_state("the prompt closed with 'later'",
                             lambda s: s.dialog() == "" and s.store.get("isReviewCancle") == 2, timeout=5)
        shot = self.shot("level")
        self.expect_background(shot, "Level_Screen", [Region(120, 930, 760, 1015), Region(740, 100, 764, 900)])
        self.expect(shot, "level selection", self.level_layers(), [Region(10, 10, 758, 1014)], step=8)
        self.phase("level selection and the rating prompt")

    def level_layers(self):
        layers = [self.sprite("LevelScreen_BG.png", (384, 512))]
        for n, pos in THUMBNAILS.items():
            layers.append(self.sprite("LevelScreen_%d.png" % n, pos))
        layers.append(self.sprite("Home.png", (63, 964)))
        return layers

    def play_area_layers(self, design):
        return [self.sprite("PlayArea_bg.png", (384, 512)),
                self.sprite("PL_finger_%d.png" % design, (352, 129), anchor=(0.5, 0))]

    def step1_layers(self, design):
        """Step 1 as it is built: hand, uncut nail, tray and the three tools."""
        return self.play_area_layers(design) + [
            self.sprite("PL1_Nail_5.png", (347, 406), anchor=(0.5, 0)),
            self.sprite("PL1_panle.png", (384, 0), anchor=(0.5, 0)),
            self.sprite("PL1_tool_1.png", (155, 117)), self.sprite("PL1_tool_2.png", (406, 207)),
            self.sprite("PL1_tool_3.png", (640, 116))]

    def gear(self):
        return self.sprite("setting_1.png", GEAR_AT)

    def choose_design(self, design):
        self.tap(*THUMBNAILS[design])
        st = self.wait_state("design %d chosen" % design, lambda s: s.globals.get("selected_finger") == design
                             and s.scene == "PlayArea_1", timeout=5)
        return self.wait_scene("PlayArea_1")

    # ---- step 1: trimming and cleaning

    def pick_tool(self, k):
        """Touches tool k on the tray until the game has it in hand (local z-order 10)."""
        name = "tools[%d]" % k
        for _ in range(6):
            st = self.state()
            tool = st.node(name)
            x, y = self.centre(tool)
            self.win.down(x, y, self.squeeze)
            try:
                return self.wait_state("tool %d in hand" % k, lambda s: s.node(name)["z"] == 10, timeout=1.0)
            except Failure:
                self.win.up()
                self.game_sleep(0.3)
        raise Failure("tool %d could not be picked up" % k)

    def rub(self, k, points, done, what, timeout=25):
        """Moves the held tool back and forth over the points until done(state) holds, for at most
        `timeout` s of the game's time."""
        start = None
        while True:
            self.win.path(points * 5, pause=0.02)
            st = self.state()
            if done(st):
                return st
            start = st.d["time"] if start is None else start
            if st.d["time"] - start > timeout:
                raise Failure("%s did not happen in %d s (glow opacity %s)" % (what, timeout,
                                                                             st.node("glow")["opacity"]))

    def step1(self, design):
        self.design = design
        st = self.choose_design(design)
        shot = self.shot("step1")
        layers = self.step1_layers(design) + [self.gear()]
        self.expect_background(shot, "PlayArea", PLAY_AREA_FREE)
        self.expect(shot, "step 1 (hand %d, nail, tray, tools, gear)" % design, layers,
                    [Region(10, 10, 640, 1014)], step=8)
        self.expect_next(shot, False, layers)

        # The clipper: four cuts, from the tip of the nail down.
        self.pick_tool(1)
        self.win.path([(250, 500), (300, 800), CUT_POINTS[5]])
        for stage in (5, 4, 3, 2):
            x, y = CUT_POINTS[stage]
            self.wait_state("the clipper free for the cut at stage %d" % stage,
                            lambda s: s.node("tools[1]")["actions"] == 0 or s.node("nail")["tag"] < stage,
                            timeout=3, interval=0.05)
            self.rub(1, [(x, y), (x + 2, y)], lambda s, t=stage: s.node("nail")["tag"] < t,
                     "the cut at stage %d" % stage, timeout=8)
        self.win.up()   # lost in the touch lock after the last cut
        st = self.wait_state("the clipper back on the tray and the spray free",
                             lambda s: s.node("tools[2]")["tag"] == 1 and s.node("tools[1]")["actions"] == 0, 6)
        if st.node("nail")["image"] != "PL1_Nail_1.png":
            raise Failure("after four cuts the nail shows %s" % st.node("nail")["image"])
        self.game_sleep(0.2)   # the touch lock of the last cut ends with the tool's flight
        shot = self.shot("step1_clipped")
        clipped = self.play_area_layers(design) + [self.sprite("PL1_Nail_1.png", (347, 406), anchor=(0.5, 0)),
                                                   self.sprite("PL1_panle.png", (384, 0), anchor=(0.5, 0)),
                                                   self.sprite("PL1_tool_use_1.png", (155, 117))]
        self.expect(shot, "the cut nail", clipped, [Region(252, 406, 442, 840)], step=5)
        self.expect(shot, "the clipper back on the tray", clipped, [Region(85, 25, 225, 210)], step=5)

        # The spray: its mist point is 51 right and 85 up of the tool, over the glow at (315, 741).
        self.pick_tool(2)
        self.win.path([(300, 500), (264, 656)])
        self.rub(2, [(264, 656), (267, 656)], lambda s: s.node("glow")["opacity"] == 255 or s.node("tools[3]")["tag"] == 1,
                 "filling the glow")
        self.win.up()
        st = self.wait_state("the spray back and the third tool free",
                             lambda s: s.node("tools[3]")["tag"] == 1 and s.node("tools[2]")["actions"] == 0, 6)
        self.game_sleep(0.3)
        shot = self.shot("step1_sprayed")
        glow = self.sprite("PL1_glow.png", (315, 741))
        sprayed = self.play_area_layers(design) + [self.sprite("PL1_Nail_1.png", (347, 406), anchor=(0.5, 0)), glow]
        self.expect(shot, "the full glow on the nail", sprayed, [Region(250, 676, 380, 806)], step=4)

        # The third tool rubs the glow away.
        self.pick_tool(3)
        self.win.path([(500, 500), (315, 741)])
        self.rub(3, [(315, 741), (318, 741)], lambda s: s.node("glow")["opacity"] == 0, "rubbing the glow away")
        self.win.up()
        st = self.wait_state("the Next button shown", lambda s: s.node("next_button")["visible"], 5)
        shot = self.shot("step1_done")
        done = self.play_area_layers(design) + [self.sprite("PL1_Nail_1.png", (347, 406), anchor=(0.5, 0))]
        self.expect(shot, "the clean nail", done, [Region(260, 420, 435, 800)], step=5)
        self.expect_next(shot, True, [self.sprite("PlayArea_bg.png", (384, 512))])
        self.phase("step 1: clipper, spray, rubbing")
        self.tap(*NEXT_AT)
        self.wait_state("step 2", lambda s: s.scene == "PlayArea_2", 5)

    # ---- step 2: painting

    def nail_layers(self, design, colour, texture, highlight):
        """The painted nail of steps 2 to 4 on the hand: "PL2_Nail.png" tinted with the colour, the
        texture over it, and in step 2 the highlight on top."""
        layers = self.play_area_layers(design) + [
            self.sprite("PL2_Nail.png", (347, 406), anchor=(0.5, 0), tint=NAIL_COLORS[colour]),
            self.sprite("PL2_Texture_%d.png" % texture, (347, 406), anchor=(0.5, 0))]
        if highlight:
            layers.append(self.sprite("PL2_hilight_part.png", (349, 409), anchor=(0.5, 0)))
        return layers

    def expect_nail(self, shot, design, colour, texture, highlight, above=()):
        """The nail's colour and texture; `above` are the layers over it (the dryer in step 3)."""
        region = [Region(262, 420, 432, 830)]
        right = self.nail_layers(design, colour, texture, highlight) + list(above)
        self.expect(shot, "nail colour %d, texture %d" % (colour, texture), right, region, step=5)
        if colour != 0:
            # The same nail unpainted would look different here.
            self.expect_not(shot, "unpainted nail", self.nail_layers(design, 0, texture, highlight) + list(above),
                            region, max_frac=0.15, step=5, unlike=right)

    def list_entry(self, st, list_name, entry_name):
        """The centre of a list entry that the list's view shows whole."""
        view = st.node(list_name)
        entry = st.node(entry_name)
        x, y = self.centre(entry)
        ex, ey, ew, eh = self.box(entry)
        vx, vy, vw, vh = self.box(view)
        if not (vx <= ex and ex + ew <= vx + vw and vy <= ey and ey + eh <= vy + vh):
            raise Failure("%s is not shown whole in %s (%s outside %s)" % (entry_name, list_name, entry["box"],
                                                                         view["box"]))
        return x, y

    def side_bar_in(self, scene):
        return self.wait_state("the side bar of %s in place" % scene,
                               lambda s: s.scene == scene and s.node("side_bar")["pos"] == [700.0, 570.0]
                               and s.node("side_bar")["actions"] == 0, timeout=6)

    def step2(self):
        design, texture, swatch = self.design, 2, 15
        colour = swatch + 1
        self.wait_scene("PlayArea_2")
        st = self.side_bar_in("PlayArea_2")
        shot = self.shot("step2")
        self.expect_background(shot, "PlayArea", PLAY_AREA_FREE)
        self.expect_nail(shot, design, 0, 1, True)
        self.expect_next(shot, False, [self.sprite("PlayArea_bg.png", (384, 512))])

        # Texture 2: the right-hand button of the first page.
        self.tap(*self.centre(st.node("texture_buttons[1]")))
        # The nail takes the texture with the next colour; until then only its list is in.
        st = self.wait_state("texture 2 chosen and its colour list in",
                             lambda s: s.node("color_lists[1]")["scale"] == [1.0, 1.0]
                             and s.node("color_lists[1]")["actions"] == 0, timeout=4)
        # A colour from the list: swatch 16 of 20.
        self.tap(*self.list_entry(st, "color_lists[1]", "swatches[1][%d]" % swatch))
        self.wait_state("colour %d applied and its wipe over" % colour,
                        lambda s: s.globals.get("selected_color") == colour
                        and s.globals.get("selected_texture") == texture
                        and s.node("old_texture_bar")["actions"] == 0
                        and s.node("old_color_bar")["tint"] == list(NAIL_COLORS[colour])
                        and s.node("old_texture_bar")["image"] == "PL2_Texture_%d.png" % texture, timeout=5)
        self.wait_state("the Next button shown", lambda s: s.node("next_button")["visible"], 4)
        shot = self.shot("step2_painted")
        self.expect_nail(shot, design, colour, texture, True)
        self.expect_next(shot, True, [self.sprite("PlayArea_bg.png", (384, 512))])
        self.colour, self.texture = colour, texture
        self.phase("step 2: texture and colour")
        self.tap(*NEXT_AT)
        self.wait_state("step 3", lambda s: s.scene == "PlayArea_3", 5)

    # ---- step 3: drying

    def dryer_layers(self, on):
        image = "PL3_nail_dryer_onn.png" if on else "PL3_nail_dryer_off.png"
        return [self.sprite("PlayArea_bg.png", (384, 512)), self.sprite(image, (384, 1024), anchor=(0.5, 1))]

    def expect_dryer(self, shot, on):
        region = [Region(175, 770, 595, 1015)]    # above the turning knob
        right = self.dryer_layers(on)
        self.expect(shot, "dryer %s" % ("on" if on else "off"), right, region, step=5)
        self.expect_not(shot, "dryer %s" % ("off" if on else "on"), self.dryer_layers(not on), region,
                        max_frac=0.15, step=3, unlike=right, min_points=15)

    def step3(self):
        design = self.design
        st = self.wait_scene("PlayArea_3")
        shot = self.shot("step3")
        self.expect_background(shot, "PlayArea", PLAY_AREA_FREE)
        dryer_off = self.dryer_layers(False)[1:] + [self.sprite("PL3_button.png", (386, 713))]
        self.expect_nail(shot, design, self.colour, self.texture, False, dryer_off)
        self.expect_dryer(shot, False)
        self.expect_next(shot, False, [self.sprite("PlayArea_bg.png", (384, 512))])
        self.tap(386, 713)    # the dryer's knob
        self.wait_state("the dryer on", lambda s: s.node("dryer")["image"] == "PL3_nail_dryer_onn.png"
                        and s.node("dryer_button")["rotation"] > 45, 4, 0.05)
        shot = self.shot("step3_drying")
        self.expect_dryer(shot, True)
        self.expect_next(shot, False, [self.sprite("PlayArea_bg.png", (384, 512))])
        self.wait_state("the dryer off again and the Next button shown",
                        lambda s: s.node("dryer")["image"] == "PL3_nail_dryer_off.png"
                        and s.node("dryer_button")["actions"] == 0 and s.node("next_button")["visible"], 9)
        shot = self.shot("step3_dried")
        self.expect_dryer(shot, False)
        self.expect_nail(shot, design, self.colour, self.texture, False, dryer_off)
        self.expect_next(shot, True, [self.sprite("PlayArea_bg.png", (384, 512))])
        self.phase("step 3: the dryer")
        self.tap(*NEXT_AT)
        self.wait_state("step 4", lambda s: s.scene == "PlayArea_4", 5)

    # ---- step 4: decoration and stickers

    def stickers(self, st):
        return sorted(st.all("sticker"), key=lambda n: n["tag"])

    def sticker_sprite(self, node):
        return self.sprite(node["image"], tuple(node["pos"]), rotation=node["rotation"], scale=tuple(node["scale"]))

    def within_own_square(self, node, margin):
        """The upright square inside a sticker's own (turned) square: the picked sticker's glow lies
        all round its own square and turns with it, so it reaches into the corners of the upright box
        round a turned sticker, but never in here."""
        cx, cy = self.centre(node)
        turn = math.radians(node["rotation"])
        half = node["size"][0] * abs(node["scale"][0]) / 2.0 / (abs(math.cos(turn)) + abs(math.sin(turn)))
        return Region(cx - half + margin, cy - half + margin, cx + half - margin, cy + half - margin)

    def expect_random_spot(self, node, image):
        x, y = node["pos"]
        if not (200 <= x <= 568 and 400 <= y <= 800) or node["image"] != image or node["rotation"] != 0:
            raise Failure("a new sticker should be %s upright at a spot in x 200..568, y 400..800; it is %s at %s"
                          % (image, node["image"], node["pos"]))

    def point_only_in(self, node, others, margin=14):
        """A point well inside the sticker's box that lies in no other sticker's box."""
        x0, y0, w, h = self.box(node)
        for fy in (0.5, 0.3, 0.7, 0.2, 0.8):
            for fx in (0.5, 0.3, 0.7, 0.2, 0.8):
                x, y = x0 + fx * w, y0 + fy * h
                if not self.inside(node, x, y, margin):
                    continue
                if not any(self.inside(o, x, y, -4) for o in others):
                    return x, y
        raise Failure("no point of sticker %d lies outside the other stickers (%s)" % (node["tag"],
                                                                                     [o["box"] for o in others]))

    def step4(self):
        design = self.design
        self.wait_scene("PlayArea_4")
        st = self.side_bar_in("PlayArea_4")
        if st.dialog():
            raise Failure("a %s dialog is open on arrival in step 4 (review state %r)" % (
                st.dialog(), st.store.get("isReviewCancle")))
        shot = self.shot("step4")
        self.expect_background(shot, "PlayArea", PLAY_AREA_FREE)
        self.expect_nail(shot, design, self.colour, self.texture, False)
        self.expect_next(shot, False, [self.sprite("PlayArea_bg.png", (384, 512))])

        # A sticker from the first category (item 10, at the top of its list): a random spot.
        self.tap(*self.list_entry(st, "item_lists[0]", "item_thumbs[0][9]"))
        st = self.wait_state("sticker 1 added", lambda s: len(s.all("sticker")) == 1, 4)
        st = self.wait_state("the Next button shown", lambda s: s.node("next_button")["visible"], 4)
        (one,) = self.stickers(st)
        self.expect_random_spot(one, "main_item_1_10.png")
        shot = self.shot("step4_sticker")
        scene = self.nail_layers(design, self.colour, self.texture, False)
        x0, y0, w, h = self.box(one)
        self.expect(shot, "sticker 1 at %s" % one["pos"], scene + [self.sticker_sprite(one)],
                    [Region(x0 + 4, y0 + 4, x0 + w - 4, y0 + h - 4)], step=4)
        self.expect_next(shot, True, [self.sprite("PlayArea_bg.png", (384, 512))])

        # Picked up and dragged to the top left of its area: it rides 60 units above the finger, where
        # no later sticker's random spot (y 400..800) can cover all of that one.
        x, y = self.centre(one)
        self.win.down(x, y, self.squeeze)
        self.wait_state("sticker 1 picked and the sticker panel in",
                        lambda s: s.node("sticker_panel")["pos"] == [100.0, 512.0], 3, 0.05)
        target = (260.0, 800.0)
        steps = 12
        self.win.path([(x + (target[0] - x) * k / steps, y + (target[1] - y) * k / steps) for k in range(1, steps + 1)],
                      self.squeeze, pause=0.03)
        self.win.up()
        # Where the game read the last point, to a window pixel: the sticker sits 60 above it.
        px, py = self.win.pixel_size()
        px, py = px + 0.01, py / self.squeeze + 0.01
        st = self.wait_state("sticker 1 dragged to (260, 860)",
                             lambda s: abs(self.stickers(s)[0]["pos"][0] - 260) <= px
                             and abs(self.stickers(s)[0]["pos"][1] - 860) <= py, 3)

        # Turned: the turn-right button held for a moment.
        bx, by = self.centre(st.node("turn_right_button"))
        self.win.down(bx, by, self.squeeze)
        self.wait_state("sticker 1 turning", lambda s: self.stickers(s)[0]["rotation"] >= 20, 3, 0.05)
        self.win.up()
        st = self.wait_state("sticker 1 turned and still",
                             lambda s: self.stickers(s)[0]["actions"] == 0 and self.stickers(s)[0]["rotation"] > 2, 3)
        (one,) = self.stickers(st)

        # A second sticker (item 9), then picked and deleted.
        turned = one
        self.tap(*self.list_entry(st, "item_lists[0]", "item_thumbs[0][8]"))
        st = self.wait_state("sticker 2 added", lambda s: len(s.all("sticker")) == 2, 4)
        one, two = self.stickers(st)
        self.expect_random_spot(two, "main_item_1_9.png")
        if (one["pos"], one["rotation"]) != (turned["pos"], turned["rotation"]):
            raise Failure("sticker 1 moved or turned when sticker 2 came: %s, was %s" % (one, turned))
        shot = self.shot("step4_two_stickers")
        with_two = scene + [self.sticker_sprite(one), self.sticker_sprite(two)]
        for node in (one, two):
            self.expect(shot, "sticker %d at %s, turned %.0f" % (node["tag"], node["pos"], node["rotation"]), with_two,
                        [self.within_own_square(node, 4)], step=4)
        x0, y0, w, h = self.box(one)
        self.expect_not(shot, "sticker 1 upright", scene + [self.sprite(one["image"], tuple(one["pos"])),
                                                            self.sticker_sprite(two)],
                        [Region(x0, y0, x0 + w, y0 + h)], max_frac=0.25, step=3, unlike=with_two, min_points=15)
        x, y = self.point_only_in(two, [one])
        self.tap(x, y)
        st = self.wait_state("sticker 2 picked", lambda s: s.node("sticker_preview")["image"] == two["image"]
                             and s.node("sticker_panel")["pos"] == [100.0, 512.0], 3)
        self.tap(*self.centre(st.node("delete_button")))
        st = self.wait_state("sticker 2 deleted and the panel out",
                             lambda s: len(s.all("sticker")) == 1 and s.node("sticker_panel")["pos"] == [-150.0, 512.0]
                             and s.node("sticker_panel")["actions"] == 0, 3)
        (left,) = self.stickers(st)
        if left["pos"] != one["pos"] or left["rotation"] != one["rotation"] or left["tag"] != 1:
            raise Failure("the sticker left is %s, not %s" % (left, one))
        shot = self.shot("step4_deleted")
        with_one = scene + [self.sticker_sprite(left)]
        x0, y0, w, h = self.box(left)
        self.expect(shot, "sticker 1 still at %s" % left["pos"], with_one, [Region(x0, y0, x0 + w, y0 + h)], step=4)
        gx0, gy0, gw, gh = self.box(two)
        self.expect(shot, "sticker 2 gone", with_one, [Region(gx0 + 4, gy0 + 4, gx0 + gw - 4, gy0 + gh - 4)], step=4)
        self.phase("step 4: two stickers added, dragged, turned, deleted")
        self.tap(*NEXT_AT)
        self.wait_state("level selection", lambda s: s.scene == "Level_Screen", 5)

    def level_again(self):
        st = self.wait_scene("Level_Screen")
        self.game_sleep(0.3)   # an interstitial request would open the prompt at once; none may come
        st = self.wait_state("the thumbnails in place",
                             lambda s: all(s.node("thumbnails[%d]" % n)["actions"] == 0 for n in range(1, 5)), 5)
        if st.dialog():
            raise Failure("a %s dialog is open on level selection after a 'later'" % st.dialog())
        shot = self.shot("level_again")
        self.expect_background(shot, "Level_Screen", [Region(120, 930, 760, 1015), Region(740, 100, 764, 900)])
        self.phase("back on level selection")

    # ---- the settings panel

    def settings(self, design):
        self.design = design
        self.choose_design(design)
        st = self.state()
        self.tap(*GEAR_AT)
        st = self.wait_state("the settings panel open", lambda s: all(
            s.node(b)["visible"] and s.node(b)["enabled"] and s.node(b)["actions"] == 0
            for b in ("level_button", "music_button", "share_button", "gear_button")), 3)
        shot = self.shot("settings_open")
        panel = self.step1_layers(design)
        buttons = []
        for name, image in (("gear_button", "setting_1.png"), ("level_button", "setting_2.png"),
                            ("music_button", "setting_3.png"), ("share_button", "setting_4.png")):
            buttons.append(self.sprite(image, self.centre(st.node(name))))
        self.expect(shot, "step 1 with hand %d" % design, panel, [Region(10, 10, 758, 900)], step=8)
        self.expect(shot, "the four panel buttons", panel + buttons, [Region(16, 916, 456, 1008)], step=4)
        music_at = self.centre(st.node("music_button"))
        share_at = self.centre(st.node("share_button"))

        self.tap(*music_at)
        st = self.wait_state("the music off", lambda s: s.node("music_button")["image"] == "Setting_3_off.png"
                             and s.globals.get("isMusicOn") is False and s.store.get("isMusicOn") is False
                             and s.node("music_button")["enabled"] and s.node("music_button")["actions"] == 0, 3)
        if st.d["audio"]["music_volume"] != 0:
            raise Failure("the music is off but its volume is %r" % st.d["audio"]["music_volume"])
        shot = self.shot("settings_music_off")
        off = self.sprite("Setting_3_off.png", music_at)
        self.expect(shot, "music button off", panel + [off], [Region(music_at[0] - 44, 918, music_at[0] + 44, 1006)],
                    step=3)

        self.tap(*share_at)
        st = self.wait_state("the shared picture's card", lambda s: s.dialog() == "saved"
                             and s.overlay_node("host_saved")["scale"] == [1.0, 1.0]
                             and s.overlay_node("host_saved")["actions"] == 0, 6, 0.05)
        shot = self.shot("shared")
        card = [Sprite(self.assets("host_dialog.png"), (384, 560), in_scene=False, name="card"),
                Sprite(self.assets("host_text_saved.png"), (480, 530), in_scene=False, name="saved")]
        self.expect(shot, "the 'Saved' card", card, [Region(370, 495, 590, 565, in_scene=False),
                                                    Region(140, 664, 628, 734, in_scene=False)], step=4)
        st = self.wait_state("the share done", lambda s: s.dialog() == "" and s.globals.get("isShareRunning") is False
                             and s.node("gear_button")["visible"]
                             and abs(s.squeeze() - (BANNER_RATIO if self.args.banner else 1.0)) < 1e-3, 6)
        self.squeeze = st.squeeze()
        shot = self.shot("after_share")
        self.expect(shot, "the panel back after the share", panel + buttons[:2] + [off] + buttons[3:],
                    [Region(16, 916, 456, 1008)], step=4)
        self.phase("settings panel: music off, share")

    def back_to_title(self):
        self.back_key("level selection", lambda s: s.scene == "Level_Screen")
        st = self.wait_scene("Level_Screen")
        self.wait_state("the thumbnails in place",
                        lambda s: all(s.node("thumbnails[%d]" % n)["actions"] == 0 for n in range(1, 5)), 5)
        shot = self.shot("back_level")
        self.expect_background(shot, "Level_Screen", [Region(120, 930, 760, 1015), Region(740, 100, 764, 900)])
        self.back_key("the title screen", lambda s: s.scene == "Main_Screen")
        st = self.wait_state("the title screen with its controls in",
                             lambda s: s.scene == "Main_Screen" and s.settled
                             and s.node("play_button")["pos"] == [591.0, 294.0]
                             and s.node("sound_button")["actions"] == 0, 8)
        self.squeeze = st.squeeze()
        shot = self.shot("back_title")
        bg = self.sprite("main_background.png", (384, 512))
        self.expect_background(shot, "Main_Screen", [Region(430, 490, 760, 740), Region(690, 10, 760, 370)])
        right = [bg, self.sprite("soundof1.png", (480, 408))]
        self.expect(shot, "music switch off (soundof1.png)", right, [Region(436, 364, 524, 452)], step=4)
        self.expect_not(shot, "music switch on", [bg, self.sprite("sounodn1.png", (480, 408))],
                        [Region(436, 364, 524, 452)], max_frac=0.2, step=3, unlike=right, min_points=15)
        self.check_band(shot, bg)
        self.phase("back key: level selection, title screen")

    def exit_dialog(self):
        self.back_key("the exit dialog", lambda s: s.dialog() == "exit")
        self.wait_state("the exit dialog in", lambda s: s.overlay_node("host_exit")["scale"] == [1.0, 1.0]
                        and s.overlay_node("host_exit")["actions"] == 0, 3)
        shot = self.shot("exit_dialog")
        dim = Fill((40, 10, 30), 120)
        layers = [self.sprite("main_background.png", (384, 512)), dim,
                  Sprite(self.assets("host_dialog.png"), (384, 560), in_scene=False, name="card"),
                  Sprite(self.assets("host_text_leave.png"), (384, 612), in_scene=False, name="leave"),
                  Sprite(self.assets("host_yes.png"), (290, 480), in_scene=False, name="yes"),
                  Sprite(self.assets("host_no.png"), (478, 480), in_scene=False, name="no")]
        self.expect(shot, "the exit dialog", layers, [Region(130, 386, 638, 734, in_scene=False)], step=6)
        self.tap(290, 480, in_scene=False)   # "yes"
        try:
            code = self.game.proc.wait(30)
        except Exception:
            raise Failure("the game did not quit within 30 s of the exit dialog's 'yes'")
        if code != 0:
            raise Failure("the game quit with exit status %d" % code)
        self.phase("exit dialog: yes, the game quit")

    # ---- after the game

    def after_exit(self):
        store = read_store(os.path.join(self.game.data_dir, "store.dat"))
        want = {"isGameLaunchFirstTime": True, "isMusicOn": False, "isSoundOn": True, "isReviewCancle": 2}
        for key, value in want.items():
            if store.get(key) != value:
                raise Failure("the store file holds %s = %r, expected %r (all: %s)" % (key, store.get(key), value,
                                                                                     store))
        ratio = BANNER_RATIO if self.args.banner else 1.0
        if abs(float(store.get("AdScaleRatio", -1)) - ratio) > 1e-4:
            raise Failure("the store file holds AdScaleRatio %r, expected %r" % (store.get("AdScaleRatio"), ratio))
        self.checks.append(("store.dat", "store: %s" % ", ".join("%s=%s" % kv for kv in sorted(store.items())),
                            len(store), len(store), 1.0, True))

        pictures = sorted(glob.glob(os.path.join(self.game.pictures, "Veltroma", "veltroma-*.png")))
        if len(pictures) != 1:
            raise Failure("expected one shared picture in %s, found %s" % (self.game.pictures, pictures))
        img = read_picture(pictures[0])
        if (img.width, img.height) != (768, 1024):
            raise Failure("the shared picture is %d x %d, not 768 x 1024" % (img.width, img.height))
        rgb = bytearray(img.width * img.height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = img.data[0::4], img.data[1::4], img.data[2::4]
        picture = Screen(Image(img.width, img.height, 3, rgb), 1.0)
        copy = os.path.join(self.shots_dir, "%02d_shared_picture.png" % (len(self.shots) + 1))
        shutil.copyfile(pictures[0], copy)
        self.shots.append(copy)
        shot = (picture, copy)
        design = self.design
        scene = self.step1_layers(design)
        self.expect_background(shot, "PlayArea", PLAY_AREA_FREE)
        self.expect(shot, "step 1 with hand %d at full height" % design, scene, [Region(10, 10, 758, 1014)], step=8)
        self.expect(shot, "no settings panel in the picture", scene, [Region(16, 916, 456, 1008)], step=4)
        self.phase("store file and shared picture")


def read_store(path):
    """The store file: "veltroma-store 1", then lines "<type> <key length> <key> <value>", then "end"."""
    try:
        with open(path, "r", encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise Failure("cannot read the store file %s: %s" % (path, e))
    if not lines or not lines[0].startswith("veltroma-store"):
        raise Failure("the store file %s does not start with its header: %r" % (path, lines[:1]))
    values = {}
    for line in lines[1:]:
        kind, _, rest = line.partition(" ")
        if kind == "end":
            break
        length, _, rest = rest.partition(" ")
        key, value = rest[:int(length)], rest[int(length) + 1:]
        if kind == "b":
            values[key] = value == "1"
        elif kind == "i":
            values[key] = int(value)
        elif kind == "f":
            values[key] = float(value)
        else:
            values[key] = value
    return values


def parse_size(text):
    w, h = text.lower().split("x")
    return int(w), int(h)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--exe", required=True, help="the veltroma executable")
    p.add_argument("--assets", required=True, help="the built assets folder (build/assets/out)")
    p.add_argument("--size", default="576x768", help="window size, W x H (default 576x768)")
    p.add_argument("--banner", action="store_true", help="run with the host's banner on")
    p.add_argument("--seed", type=int, default=7)
    p.add_argument("--shots", help="folder for the screenshots (default: a temporary one)")
    p.add_argument("--keep", action="store_true", help="keep the screenshots after a pass too")
    p.add_argument("--time-box", type=float, default=400.0, help="seconds for the whole run")
    args = p.parse_args()
    args.width, args.height = parse_size(args.size)

    missing = [t for t in ("Xvfb", "xdotool", "import", "convert") if not tool_path(t)]
    if missing:
        print("SKIPPED: %s not installed" % ", ".join(missing))
        return SKIP
    if not os.access(args.exe, os.X_OK):
        print("FAILED: no executable at %s" % args.exe)
        return 1

    tmp = tempfile.mkdtemp(prefix="veltroma-e2e-")
    shots_dir = args.shots or os.path.join(tmp, "shots")
    if args.shots and os.path.isdir(shots_dir):
        for old in glob.glob(os.path.join(shots_dir, "*.png")):
            os.remove(old)
    os.makedirs(shots_dir, exist_ok=True)

    def on_alarm(signum, frame):
        raise Failure("the run took longer than its time box of %.0f s" % args.time_box)
    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(int(args.time_box))

    start = time.monotonic()
    xserver = game = play = None
    status = 1
    try:
        xserver = XServer()
        game = Game(args.exe, xserver.display, tmp, args.seed, args.banner, os.path.join(shots_dir, "game.log"))
        window = Window(xserver.display, game.env, game)
        play = Play(args, game, window, shots_dir)
        play.run()
        status = 0
    except Failure as e:
        print("FAILED: %s" % e)
    except Exception:
        traceback.print_exc()
        print("FAILED: the test itself broke (above)")
    finally:
        signal.alarm(0)
        if game is not None:
            game.stop()
        if xserver is not None:
            xserver.stop()
    took = time.monotonic() - start

    if play is not None:
        print("checks:")
        for shot, name, matched, considered, frac, passed in play.checks:
            print("  %-4s %-28s %-52s %4d/%-4d %5.1f %%" % ("ok" if passed else "FAIL", shot, name, matched, considered,
                                                           100 * frac))
    if status != 0:
        print("screenshots kept in %s:" % shots_dir)
        for path in (play.shots if play else []):
            print("  %s" % path)
        print("  %s (the game's output)" % os.path.join(shots_dir, "game.log"))
        if game is not None:
            print("last lines of the game's output:\n" + game.log_tail(25))
    print("%s in %.1f s (window %dx%d%s)" % ("passed" if status == 0 else "FAILED", took, args.width, args.height,
                                             ", banner" if args.banner else ""))
    if status == 0 and not args.keep:
        shutil.rmtree(tmp, ignore_errors=True)
        if args.shots:
            shutil.rmtree(shots_dir, ignore_errors=True)
    elif status != 0 and not args.shots:
        pass   # the temporary folder stays, with the screenshots
    else:
        shutil.rmtree(os.path.join(tmp, "home"), ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
