#!/usr/bin/env python3
"""web_bench - the page in headless Chromium: what it downloads, how soon it shows its first frame,
and (with --render-bench) the busiest scene's frame time on SwiftShader against the desktop build's
on llvmpipe, in the same run. Prints ROW lines for bench/run.

    web_bench.py --site DIR [--runs N] [--render-bench EXE --display :N] [--frames N]

Sizes are what a web server sends: each file gzip-compressed (level 9) when that is smaller. The
first frame is timed from the navigation's start (performance.timeOrigin) to the end of the browser
frame that first drew the game, on a fresh profile (the first visit: everything from the server on
127.0.0.1) and again on the same profile (the files from the service worker's cache); medians of N
runs.

The busiest scene: the decoration step with 1,000 stickers. The page (?steps=manual, the game's
time stopped) is played to step 4 as the browser tests play it (tests/replays/web_play.txt), and
1,000 stickers are added by taps on the item list (one sticker each, at a random spot; pointer
events dispatched to the canvas, a step after each). Each browser frame then draws it whole
(?redraw=full); a frame's time is its frame callback plus gl.finish() (what SwiftShader took to
draw it), median of N frames. The desktop build's window (render_bench --game gles2: the same
renderer, everything redrawn, 1,000 stickers of ten kinds on Mesa's llvmpipe) is timed in the same
run, from one presented frame to the next. The page is also timed as it runs (only what changed
redrawn, the frame copied to the canvas; and ?redraw=keep, kept in the canvas) while one sticker is
dragged: the frame's callback plus gl.finish().
"""
import argparse
import gzip
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "app", "web"))

import web_kit  # noqa: E402


def row(measure, value, goal, ok):
    print("ROW\t%s\t%s\t%s\t%s" % (measure, value, goal, ok), flush=True)


def sent_size(path):
    with open(path, "rb") as f:
        data = f.read()
    return min(len(data), len(gzip.compress(data, 9, mtime=0)))


def page_files(site):
    """The files the service worker keeps (its list), i.e. what a first visit downloads."""
    import json
    import re
    with open(os.path.join(site, "sw.js"), encoding="utf-8") as f:
        files = json.loads(re.search(r"var FILES = (\[.*?\]);", f.read(), re.S).group(1))
    return [n for n in files if n != "./"] + ["sw.js"]


def sizes(site):
    files = page_files(site)
    total = sum(sent_size(os.path.join(site, n)) for n in files)
    raw = sum(os.path.getsize(os.path.join(site, n)) for n in files)
    parts = {n: sent_size(os.path.join(site, n)) for n in ("veltroma.wasm", "veltroma.js", "veltroma.data")}
    mb = 1024.0 * 1024.0
    row("7. page download, compressed as a server sends it", "%.2f MB (%d files, %.2f MB unpacked)"
        % (total / mb, len(files), raw / mb), "< 8 MB", "ok" if total < 8 * mb else "MISSED")
    row("   program and data", "wasm %.2f MB, js %.2f MB, data %.2f MB"
        % (parts["veltroma.wasm"] / mb, parts["veltroma.js"] / mb, parts["veltroma.data"] / mb), "report", "")


def first_frames(site, runs):
    server = web_kit.Server(site)
    cold, warm = [], []
    try:
        for _ in range(runs):
            profile = web_kit.fresh_folder("veltroma-web-bench-")
            try:
                for visit in (cold, warm):
                    b = web_kit.Browser(server, profile)
                    try:
                        b.open()
                        at = web_kit.poll("the first frame", lambda: b.run("return window.gameFirstFrameAt || 0"), 30)
                        visit.append(at)
                        if visit is cold:   # the service worker in charge before the next visit
                            b.driver.execute_async_script(
                                "var done = arguments[0]; navigator.serviceWorker.ready.then(function () { done(); });")
                    finally:
                        b.quit()
            finally:
                web_kit.remove_folder(profile)
    finally:
        server.stop()
    c, w = statistics.median(cold), statistics.median(warm)
    row("7. navigation to the first frame, first visit (127.0.0.1)", "%.0f ms (median of %d; %.0f .. %.0f)"
        % (c, len(cold), min(cold), max(cold)), "< 1500 ms", "ok" if c < 1500 else "MISSED")
    row("   the same, from the service worker's cache", "%.0f ms (median of %d)" % (w, len(warm)), "report", "")


# Wraps the page's frame callback: each browser frame's callback time plus gl.finish(), in ms, of
# every frame or of those that showed a new frame of the game.
FRAME_TIMER = """
(function () {
  var raf = window.requestAnimationFrame.bind(window);
  window.benchFrames = [];
  window.requestAnimationFrame = function (cb) {
    return raf(function (t) {
      var shown = window.Module && Module.gameShownFrame;
      var a = performance.now();
      cb(t);
      var c = document.getElementById('canvas');
      var gl = c && c.getContext('webgl');
      if (gl) gl.finish();
      // 'all': every frame; 'new': the frames that showed a new frame of the game.
      if (window.benchOn === 'all' || (window.benchOn === 'new' && Module.gameShownFrame !== shown))
        window.benchFrames.push(performance.now() - a);
    });
  };
})();
"""


def page_to_step4(b):
    with open(os.path.join(HERE, "..", "tests", "replays", "web_play.txt")) as f:
        text = f.read()
    way = text[:text.index("screenshot 10_step4.png")]
    b.wait_state("the game launched", lambda s: s.scene == "SplashScreen", 30)
    web_kit.PageReplay(b, None).run(web_kit.parse_replay(way))
    if b.state().scene != "PlayArea_4":
        raise web_kit.Failure("not in the decoration step (%s)" % b.state().scene)


def add_stickers(b, count):
    x, y = b.to_page(710, 754)   # the item list's top item
    b.run("""
        var c = document.getElementById('canvas'), n = arguments[0], x = arguments[1], y = arguments[2];
        function ev(type) {
          c.dispatchEvent(new PointerEvent(type, { pointerId: 7, pointerType: 'touch', isPrimary: true,
                                                   clientX: x, clientY: y, bubbles: true, cancelable: true }));
        }
        for (var i = 0; i < n; ++i) {
          ev('pointerdown'); Module.engineStep(1); ev('pointerup'); Module.engineStep(1);
        }""", count, x, y)
    b.step(60)


def page_frames(b, frames):
    b.run("window.benchFrames = []; window.benchOn = 'all';")
    web_kit.poll("%d frames" % frames, lambda: b.run("return window.benchFrames.length") >= frames, 300, 0.2)
    ms = b.run("window.benchOn = false; return window.benchFrames;")
    return ms[:frames]


def page_stickers(site, redraw, frames, drag):
    server = web_kit.Server(site)
    profile = web_kit.fresh_folder("veltroma-web-bench-")
    b = None
    try:
        b = web_kit.Browser(server, profile)
        b.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FRAME_TIMER})
        b.open("?seed=1&steps=manual&redraw=" + redraw)
        page_to_step4(b)
        add_stickers(b, 1000)
        count = len(b.state().all("sticker"))
        if count < 1000:
            raise web_kit.Failure("only %d stickers in the scene" % count)
        if not drag:
            page_frames(b, 20)   # warm-up
            return page_frames(b, frames), count
        # One sticker (the one in front) dragged to and fro, a step each browser frame.
        top = b.state().all("sticker")[-1]
        sx, sy = top["pos"]
        replay = web_kit.PageReplay(b, None)
        replay.finger("down", sx, sy)
        b.run("window.benchFrames = []; window.benchOn = 'new';")
        for k in range(frames + 20):
            replay.finger("move", sx + (k % 20 - 10) * 3, sy)
            b.step(1)
            b.wait_shown()
        ms = b.run("window.benchOn = false; return window.benchFrames;")
        return ms[-frames:], count
    finally:
        if b:
            b.quit()
        server.stop()
        web_kit.remove_folder(profile)


def desktop_stickers(render_bench, display, frames):
    env = dict(os.environ, DISPLAY=display)
    env.pop("RENDER_BENCH_PARTIAL", None)
    child = subprocess.Popen([render_bench, "--game", "gles2", "0", "0"], env=env, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def line():
        text = child.stdout.readline()
        if not text:
            raise web_kit.Failure("render_bench ended early (status %s)" % child.poll())
        return text.strip()
    try:
        while line() != "ready":
            pass
        out = []
        for k in (20, frames):   # warm-up, then the frames timed
            child.stdin.write("frames %d straight\n" % k)
            child.stdin.flush()
            ms = line()
            line()   # stats
            out = [float(v) for v in ms.split()[1:]]
        child.stdin.write("quit\n")
        child.stdin.flush()
        return out
    finally:
        try:
            child.wait(10)
        except subprocess.TimeoutExpired:
            child.kill()


def stickers(site, render_bench, display, frames):
    web, count = page_stickers(site, "full", frames, False)
    desk = desktop_stickers(render_bench, display, frames) if render_bench and display else []
    w = statistics.median(web)
    line = "%.1f ms (%d stickers, median of %d frames)" % (w, count, len(web))
    if desk:
        d = statistics.median(desk)
        line += "; desktop on llvmpipe %.1f ms, %.1fx" % (d, w / d)
    row("7. step 4 with 1,000 stickers, all redrawn: the page on SwiftShader", line, "< 16.7 ms", "ok" if w < 1000 / 60 else "MISSED")
    for redraw, label in (("copy", "only what changed, the frame copied to the canvas"),
                          ("keep", "only what changed, kept in the canvas (preserveDrawingBuffer)")):
        ms, _ = page_stickers(site, redraw, 60, True)
        row("   one sticker dragged among 1,000: " + label, "%.1f ms (median of %d)" % (statistics.median(ms), len(ms)),
            "report", "")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--site", required=True)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--render-bench", default="", help="the desktop's render_bench, for the 1,000 stickers")
    ap.add_argument("--display", default="", help="the X display render_bench draws on")
    ap.add_argument("--frames", type=int, default=120)
    ap.add_argument("--only-stickers", action="store_true")
    args = ap.parse_args()
    missing = web_kit.missing_tools()
    if missing:
        print("web_bench: Chromium cannot be run here, missing " + missing, file=sys.stderr)
        return 1
    if not args.only_stickers:
        sizes(args.site)
        first_frames(args.site, args.runs)
    stickers(args.site, args.render_bench, args.display, args.frames)
    return 0


if __name__ == "__main__":
    sys.exit(main())
