#!/usr/bin/env python3
"""The built assets the page packs into veltroma.data: a folder of links to the files it needs.

    stage_assets.py --assets DIR --out DIR --stamp FILE

Left out: what the page has as files of its own (the parents' pages and their icon) and what only
the desktop uses (the window's icon). The folder holds the links and nothing else; the stamp is
written only when what it links changes, so the program is packed again only then.
"""
import argparse
import os
import shutil

LEFT_OUT = {"host_window_icon.png", "parents-icon.svg"}


def wanted(name):
    if name in LEFT_OUT:
        return False
    if name.startswith("parents") and name.endswith(".html"):
        return False
    return True


def listing(root):
    out = []
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        rel = os.path.relpath(folder, root)
        for f in sorted(files):
            path = f if rel == "." else os.path.join(rel, f)
            if rel == "." and not wanted(f):
                continue
            out.append(path)
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--assets", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--stamp", required=True)
    args = ap.parse_args()
    files = listing(args.assets)
    # What the stamp says: every file with its size and time, so a changed asset packs again.
    summary = "".join("%s %d %d\n" % (f, os.path.getsize(os.path.join(args.assets, f)),
                                      int(os.path.getmtime(os.path.join(args.assets, f))))
                      for f in files)
    if os.path.isdir(args.out):
        shutil.rmtree(args.out)
    for f in files:
        link = os.path.join(args.out, f)
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.symlink(os.path.abspath(os.path.join(args.assets, f)), link)
    old = open(args.stamp).read() if os.path.exists(args.stamp) else None
    if old != summary:
        with open(args.stamp, "w") as fh:
            fh.write(summary)


if __name__ == "__main__":
    main()
