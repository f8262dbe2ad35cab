#!/usr/bin/env python3
"""web_bench - the page in headless Chromium: what it downloads, how soon it shows its first frame,
and (with --stickers) the busiest scene's frame time on SwiftShader against the desktop build's on
llvmpipe, in the same run. Prints ROW lines for bench/run.

    web_bench.py --site DIR [--runs N] [--stickers-site DIR --render-bench EXE --display :N]

Sizes are what a web server sends: each file gzip-compressed (level 9) when that is smaller. The
first frame is timed from the navigation's start (performance.timeOrigin) to the end of the browser
frame that first drew the game, on a fresh profile (the first visit: everything from the server on
127.0.0.1) and again on the same profile (the files from the service worker's cache); medians of N
runs.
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


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--site", required=True)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    missing = web_kit.missing_tools()
    if missing:
        print("web_bench: Chromium cannot be run here, missing " + missing, file=sys.stderr)
        return 1
    sizes(args.site)
    first_frames(args.site, args.runs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
