#!/usr/bin/env python3
"""Builds every file of assets/manifest.txt into one output folder.

Images are drawn as SVG by the modules in art/ and rendered by rsvg-convert at exactly the size the
manifest gives; the pictures of words (art/words.py) are drawn once more for every language of the
catalogues in po/, under lang/<code>/; particle definitions are written by particles.py; sounds are
synthesised with sox and encoded with lame by sounds.py; the images are then packed into texture pages
by pages.py. Work is skipped when its source text has not changed, so a rebuild after a small edit only
redoes what that edit touched.

    build.py --out DIR [--work DIR] [--po DIR] [--jobs N] [--only REGEX] [--stamp FILE]
"""
import argparse
import concurrent.futures
import hashlib
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from art import registry, words  # noqa: E402
import catalogues  # noqa: E402
import particles  # noqa: E402
import sounds  # noqa: E402
import layout_check  # noqa: E402
import pages  # noqa: E402


def read_manifest(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 4:
                raise SystemExit("%s:%d: expected 4 tab-separated fields, got %r" % (path, n, line))
            kind, name, w, h = fields
            if kind == "image":
                entries.append((kind, name, int(w), int(h)))
            elif kind in ("plist", "sound"):
                entries.append((kind, name, None, None))
            else:
                raise SystemExit("%s:%d: unknown kind %r" % (path, n, kind))
    return entries


def write_if_changed(path, text):
    data = text.encode("utf-8")
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    return True


def render(svg_path, png_path, w, h):
    tmp = png_path + ".tmp.png"
    subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-f", "png", "-o", tmp, svg_path], check=True)
    os.replace(tmp, png_path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--work")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--only", help="build only the entries whose name matches this regular expression")
    ap.add_argument("--stamp")
    ap.add_argument("--manifest", default=os.path.join(HERE, "manifest.txt"))
    ap.add_argument("--po", default=os.path.join(HERE, "..", "po"), help="the catalogues of the words' languages")
    args = ap.parse_args()

    out = os.path.abspath(args.out)
    work = os.path.abspath(args.work or os.path.join(out, "..", "work"))
    svg_dir = os.path.join(work, "svg")
    for d in (out, work, svg_dir):
        os.makedirs(d, exist_ok=True)

    entries = read_manifest(args.manifest)
    names = [e[1] for e in entries]
    dup = {n for n in names if names.count(n) > 1}
    if dup:
        raise SystemExit("manifest lists these twice: %s" % ", ".join(sorted(dup)))
    only = re.compile(args.only) if args.only else None
    todo = [e for e in entries if not only or only.search(e[1])]

    # Images: draw every SVG (cheap), render those whose SVG changed or whose PNG is missing.
    renders = []
    for kind, name, w, h in todo:
        if kind != "image":
            continue
        svg = registry.draw(name, w, h)
        svg_path = os.path.join(svg_dir, name[:-4] + ".svg")
        png_path = os.path.join(out, name)
        if write_if_changed(svg_path, svg) or not os.path.exists(png_path):
            renders.append((svg_path, png_path, w, h))

    # The words again in every language of the catalogues; a language whose catalogue went is removed.
    languages = catalogues.load(args.po, os.path.join(work, "l10n"))
    lang_out = os.path.join(out, "lang")
    for code, translate in sorted(languages.items()):
        os.makedirs(os.path.join(svg_dir, "lang", code), exist_ok=True)
        os.makedirs(os.path.join(lang_out, code), exist_ok=True)
        for kind, name, w, h in todo:
            if kind != "image" or not words.is_words(name):
                continue
            svg_path = os.path.join(svg_dir, "lang", code, name[:-4] + ".svg")
            png_path = os.path.join(lang_out, code, name)
            if write_if_changed(svg_path, words.draw(name, w, h, translate)) or not os.path.exists(png_path):
                renders.append((svg_path, png_path, w, h))
    for stale in sorted(os.listdir(lang_out)) if os.path.isdir(lang_out) else []:
        if stale not in languages and os.path.isdir(os.path.join(lang_out, stale)):
            shutil.rmtree(os.path.join(lang_out, stale))
    os.makedirs(lang_out, exist_ok=True)
    write_if_changed(os.path.join(out, catalogues.LIST), catalogues.language_list(languages))

    # Particle definitions.
    plists = particles.definitions()
    for kind, name, _, _ in todo:
        if kind == "plist":
            if name not in plists:
                raise SystemExit("no particle definition for %s" % name)
            write_if_changed(os.path.join(out, name), plists[name])

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        # the sounds first: the music is the longest single job
        sound_names = [e[1] for e in todo if e[0] == "sound"]
        futures = sounds.submit_all(pool, sound_names, out, os.path.join(work, "sound"))
        futures += [pool.submit(render, *r) for r in renders]
        for f in concurrent.futures.as_completed(futures):
            f.result()

    if not only:
        problems = layout_check.check(out, {e[1]: (e[2], e[3]) for e in entries if e[0] == "image"})
        if problems:
            for p in problems:
                print("layout: " + p, file=sys.stderr)
            raise SystemExit("asset layout checks failed")
        # The images packed into texture pages (pages/), which the game draws from.
        paged = pages.build(out, [e[1] for e in entries if e[0] == "image"], work, args.jobs)
    else:
        paged = 0

    print("assets: %d entries, %d images rendered, %d sounds made, words in %d languages, %d texture pages packed" % (
        len(todo), len(renders), sounds.made_count(), 1 + len(languages), paged))
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write(hashlib.sha1("\n".join(names).encode()).hexdigest() + "\n")


if __name__ == "__main__":
    main()
