#!/usr/bin/env python3
"""Puts the web build's static folder together: the page, the program, the data, the icons, the
parents' page, and the service worker with the version and the list of every file it keeps.

    make_site.py --out DIR --page DIR --program DIR --assets DIR --icon SVG --rsvg PROGRAM

The folder holds nothing else (files left from an earlier build are removed), and the same inputs
give the same bytes. The version is a hash of every file's name and contents, so any change to any
of them is a new version for the service worker.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

PAGE_FILES = ["index.html", "page.js", "page.css", "manifest.webmanifest"]
PROGRAM_FILES = ["veltroma.js", "veltroma.wasm", "veltroma.data"]
ASSET_FILES = ["parents.html", "parents-icon.svg"]
CACHE_PREFIX = "veltroma-"
MASKABLE_BACKGROUND = "#fde8f1"


def render_icon(rsvg, svg, size, out):
    subprocess.run([rsvg, "-w", str(size), "-h", str(size), "-o", out, svg], check=True)


def maskable_svg(svg_text, size=512, safe=0.8):
    """The icon inside the safe circle of a maskable icon, on the page's colour."""
    svg_text = re.sub(r"<\?xml[^>]*\?>", "", svg_text).strip()
    view = re.search(r'viewBox="([^"]+)"', svg_text)
    box = view.group(1) if view else "0 0 256 256"
    inner = re.sub(r"^<svg\b[^>]*>", "", svg_text, count=1)
    inner = re.sub(r"</svg>\s*$", "", inner)
    side = size * safe
    offset = (size - side) / 2
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 {size} {size}">'
        f'<rect width="{size}" height="{size}" fill="{MASKABLE_BACKGROUND}"/>'
        f'<svg x="{offset:g}" y="{offset:g}" width="{side:g}" height="{side:g}" viewBox="{box}">{inner}</svg></svg>'
    )


def copy_if_changed(src, dst):
    with open(src, "rb") as f:
        data = f.read()
    if os.path.exists(dst):
        with open(dst, "rb") as f:
            if f.read() == data:
                return
    with open(dst, "wb") as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--page", required=True)
    ap.add_argument("--program", required=True)
    ap.add_argument("--assets", required=True)
    ap.add_argument("--icon", required=True)
    ap.add_argument("--rsvg", required=True)
    args = ap.parse_args()

    os.makedirs(args.out, exist_ok=True)
    wanted = {}
    for name in PAGE_FILES:
        wanted[name] = os.path.join(args.page, name)
    for name in PROGRAM_FILES:
        wanted[name] = os.path.join(args.program, name)
    for name in ASSET_FILES:
        wanted[name] = os.path.join(args.assets, name)
    # The parents' page in its other languages (parents.de.html, ...).
    for name in sorted(os.listdir(args.assets)):
        if name.startswith("parents.") and name.endswith(".html"):
            wanted[name] = os.path.join(args.assets, name)
    missing = [path for path in wanted.values() if not os.path.isfile(path)]
    if missing:
        sys.exit("make_site.py: missing " + ", ".join(missing))
    for name, src in wanted.items():
        copy_if_changed(src, os.path.join(args.out, name))

    with tempfile.TemporaryDirectory() as work:
        icons = {"icon-192.png": (args.icon, 192), "icon-512.png": (args.icon, 512)}
        masked = os.path.join(work, "maskable.svg")
        with open(args.icon, encoding="utf-8") as f:
            svg = f.read()
        with open(masked, "w", encoding="utf-8") as f:
            f.write(maskable_svg(svg))
        icons["icon-maskable-512.png"] = (masked, 512)
        for name, (source, size) in icons.items():
            made = os.path.join(work, name)
            render_icon(args.rsvg, source, size, made)
            copy_if_changed(made, os.path.join(args.out, name))
            wanted[name] = made

    kept = sorted(wanted)
    digest = hashlib.sha256()
    for name in kept:
        digest.update(name.encode() + b"\0")
        with open(os.path.join(args.out, name), "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    version = digest.hexdigest()[:16]
    with open(os.path.join(args.page, "sw.js.in"), encoding="utf-8") as f:
        worker = f.read()
    files = ["./"] + kept
    worker = (worker.replace("@VERSION@", version).replace("@CACHE_PREFIX@", CACHE_PREFIX)
              .replace("@FILES@", json.dumps(files)))
    sw = os.path.join(args.out, "sw.js")
    with open(sw + ".tmp", "w", encoding="utf-8") as f:
        f.write(worker)
    os.replace(sw + ".tmp", sw)
    with open(os.path.join(args.out, "version.txt"), "w", encoding="utf-8") as f:
        f.write(version + "\n")

    # Nothing else stays in the folder.
    for name in os.listdir(args.out):
        if name not in wanted and name not in ("sw.js", "version.txt"):
            path = os.path.join(args.out, name)
            if os.path.isdir(path):
                shutil.rmtree(path)
            else:
                os.remove(path)


if __name__ == "__main__":
    main()
