"""Packs the built images into texture pages: what one scene shows together, in one texture.

Every image is copied into its page with a border of BORDER pixels that repeat its edge pixels, so a
renderer that filters linearly (turned, scaled or moved by a fraction of a pixel) never reads the
neighbour's pixels at an edge. Each page also gets a 4 x 4 block of opaque white, from which solid
rectangles are drawn so that they join the page's draw call.

    pages.build(out_dir, images, work_dir)   writes out_dir/pages/<page>.png and out_dir/pages/pages.txt

pages.txt (tab-separated, '#' comments), read by the engine's image cache:
    page    <file>  <width> <height> <white x> <white y>
    image   <name>  <x>     <y>      <width>   <height>  <left> <top> <right> <bottom>
The image's own pixels lie at x, y (border excluded). The last four numbers are the columns and rows
at its edges that are fully transparent and have only transparent pixels beside them: a renderer
leaves them out of the quad it draws (the same picture, fewer pixels to fill).
Image lines belong to the page line above them; the last line, "end <number of images>", tells a
list cut short from a whole one. The output depends only on the images, so the same
images always give the same pages, byte for byte. A page is only rebuilt when one of its images
changed.
"""
import concurrent.futures
import hashlib
import os
import re
import struct
import sys
import zlib

from pngread import Png

MAX_SIDE = 2048   # every GLES 2 device and WebGL browser offers textures this big
BORDER = 2
WHITE = 4

# Which images share a page. Each built image matches exactly one page, or is LOOSE (not drawn by
# the game: read as a file of its own if it ever is). The order is the order of pages.txt.
PAGES = [
    # The splash alone: the first frame decodes nothing else.
    ("splash", [r"Default1\.png"]),
    ("title", [r"main_background\.png", r"model_\d\.png", r"main_title\d\.png", r"moreapp1\.png",
               r"sounodn1\.png", r"soundof1\.png", r"play\d\.png"]),
    ("levels", [r"LevelScreen_.*\.png", r"Home\.png"]),
    # What every salon step draws under its own things: one run for the background, the hand, the
    # painted nail, the bottom panel and the side bar; the sticker categories are drawn between the
    # sticker list and the settings button, so they share the button's page.
    ("salon", [r"PlayArea_bg\.png", r"PL_finger_\d\.png", r"PL1_panle\.png", r"PL2_Nail\.png",
               r"PL2_Texture_\d\.png", r"PL2_hilight_part\.png", r"PL2_side_bar\.png", r"Next_1\.png",
               r"setting_\d\.png", r"Setting_3_off\.png", r"PlayArea_4_penal_item_\d\.png"]),
    ("trimming", [r"PL1_Nail_\d\.png", r"PL1_glow\.png", r"PL1_tool_.*\.png", r"PL1_nail_cut_part\.png"]),
    # The colour and texture swatches of the side bar.
    ("swatches", [r"PL2_SidePanel_\d+\.png", r"PL2_MainPanel_\d\.png"]),
    ("dryer", [r"PL3_.*\.png"]),
    # Every sticker category with its list items: stickers of all categories stay on the nail together.
    ("stickers", [r"main_item_\d+_\d+\.png", r"sub_penal_item_\d+_\d+\.png", r"Sticker_.*\.png", r"sticker_glow\.png", r"Next\.png",
                  r"Prev\.png"]),
    # Shown over the title screen, the level selection and every step.
    ("particles", [r"particle_.*\.png"]),
    ("host", [r"host_.*\.png"]),
]
LOOSE = {"veltroma.png"}


def assign(names):
    """{page: [names]} for the image names; raises SystemExit naming what matches no page or two."""
    groups = {p: [] for p, _ in PAGES}
    problems = []
    for name in sorted(names):
        if name in LOOSE:
            continue
        hits = [p for p, pats in PAGES if any(re.fullmatch(pat, name) for pat in pats)]
        if len(hits) != 1:
            problems.append("%s is on %s" % (name, " and ".join(hits) if hits else "no page"))
            continue
        groups[hits[0]].append(name)
    if problems:
        raise SystemExit("pages: every image needs exactly one page (assets/pages.py):\n  " + "\n  ".join(problems))
    return {p: n for p, n in groups.items() if n}


# ---- packing (MaxRects, best short side fit)

def _pack(items, width, height):
    """Places (key, w, h) items in a width x height area: {key: (x, y)}, or None when they do not fit."""
    free = [(0, 0, width, height)]
    placed = {}
    for key, w, h in items:
        best = None
        for fx, fy, fw, fh in free:
            if w <= fw and h <= fh:
                score = (min(fw - w, fh - h), max(fw - w, fh - h), fy, fx)
                if best is None or score < best[0]:
                    best = (score, fx, fy)
        if best is None:
            return None
        _, x, y = best
        placed[key] = (x, y)
        split = []
        for f in free:
            fx, fy, fw, fh = f
            if x >= fx + fw or x + w <= fx or y >= fy + fh or y + h <= fy:
                split.append(f)
                continue
            if x > fx:
                split.append((fx, fy, x - fx, fh))
            if x + w < fx + fw:
                split.append((x + w, fy, fx + fw - x - w, fh))
            if y > fy:
                split.append((fx, fy, fw, y - fy))
            if y + h < fy + fh:
                split.append((fx, y + h, fw, fy + fh - y - h))
        # Drop free rectangles inside others.
        split = sorted(set(split), key=lambda r: (-r[2] * r[3], r))
        free = []
        for r in split:
            if not any(r[0] >= o[0] and r[1] >= o[1] and r[0] + r[2] <= o[0] + o[2] and r[1] + r[3] <= o[1] + o[3]
                       for o in free):
                free.append(r)
    return placed


def layout(sizes):
    """(width, height, {key: (x, y)}) of the smallest page holding the (key, w, h) items."""
    items = sorted(sizes, key=lambda k: (-k[2], -k[1], k[0]))
    widest = max(w for _, w, _ in items)
    best = None
    for width in range(256, MAX_SIDE + 1, 128):
        if width < widest:
            continue
        placed = _pack(items, width, MAX_SIDE)
        if placed is None:
            continue
        # The page ends where its images do.
        used = max(placed[k][0] + w for k, w, _ in items)
        height = max(placed[k][1] + h for k, _, h in items)
        width, height = (used + 3) // 4 * 4, (height + 3) // 4 * 4
        score = (width * height, max(width, height), width)
        if best is None or score < best[0]:
            best = (score, width, height, placed)
    if best is None:
        return None
    return best[1], best[2], best[3]


# ---- pixels

def _write_png(path, width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    raw = b"".join(b"\x00" + r for r in rows)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def _rgba_rows(png):
    if png.bpp == 4:
        return png.rows
    out = []
    for r in png.rows:
        row = bytearray()
        for i in range(0, len(r), 3):
            row += r[i:i + 3] + b"\xff"
        out.append(bytes(row))
    return out


def _trim(png):
    """(left, top, right, bottom): the transparent edges of an image, less one pixel each, so that
    filtering at the cut still finds the transparent pixel it blends with."""
    if png.bpp != 4:
        return 0, 0, 0, 0
    first, last, left, right = None, None, png.w, png.w
    for y, row in enumerate(png.rows):
        alpha = row[3::4]
        lead = len(alpha) - len(alpha.lstrip(b"\0"))
        if lead == len(alpha):
            continue
        trail = len(alpha) - len(alpha.rstrip(b"\0"))
        first = y if first is None else first
        last = y
        left = min(left, lead)
        right = min(right, trail)
    if first is None:
        return 0, 0, 0, 0   # all transparent: drawn as it is (nothing shows either way)
    return max(0, left - 1), max(0, first - 1), max(0, right - 1), max(0, png.h - 1 - last - 1)


def _make_page(args):
    """Builds one page; returns its pages.txt lines. Runs in a worker process."""
    name, files, out_dir, work_dir = args
    pngs = {n: Png(path) for n, path in files}
    sizes = [(n, p.w + 2 * BORDER, p.h + 2 * BORDER) for n, p in pngs.items()] + [("", WHITE, WHITE)]
    got = layout(sizes)
    if got is None:
        raise SystemExit("pages: the images of page %s do not fit in %d x %d; split it in assets/pages.py" %
                         (name, MAX_SIDE, MAX_SIDE))
    width, height, placed = got
    page = [bytearray(width * 4) for _ in range(height)]
    for n, png in pngs.items():
        x, y = placed[n]
        rows = _rgba_rows(png)
        for r in range(-BORDER, png.h + BORDER):
            src = rows[min(max(r, 0), png.h - 1)]
            line = src[:4] * BORDER + src + src[-4:] * BORDER
            dst = page[y + BORDER + r]
            dst[x * 4:(x + png.w + 2 * BORDER) * 4] = line
    wx, wy = placed[""]
    for r in range(WHITE):
        page[wy + r][wx * 4:(wx + WHITE) * 4] = b"\xff" * (4 * WHITE)
    _write_png(os.path.join(out_dir, name + ".png"), width, height, page)
    lines = ["page\t%s.png\t%d\t%d\t%d\t%d" % (name, width, height, wx, wy)]
    for n in sorted(pngs):
        x, y = placed[n]
        lines.append("image\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d" % ((n, x + BORDER, y + BORDER, pngs[n].w, pngs[n].h) +
                                                               _trim(pngs[n])))
    with open(os.path.join(work_dir, name + ".lines"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return lines


def _digest(files):
    with open(os.path.abspath(__file__), "rb") as f:
        h = hashlib.sha1(f.read())   # a change to the packing rebuilds every page
    for n, path in files:
        h.update(n.encode() + b"\0")
        with open(path, "rb") as f:
            h.update(f.read())
    return h.hexdigest()


def build(out, image_names, work, jobs=None):
    """Packs the named images of `out` into out/pages; returns the number of pages rebuilt."""
    pages_dir = os.path.join(out, "pages")
    work_dir = os.path.join(work, "pages")
    os.makedirs(pages_dir, exist_ok=True)
    os.makedirs(work_dir, exist_ok=True)
    groups = assign(image_names)
    todo, digests = [], {}
    for name, names in groups.items():
        files = [(n, os.path.join(out, n)) for n in names]
        digests[name] = _digest(files)
        stamp = os.path.join(work_dir, name + ".sha1")
        done = (os.path.exists(os.path.join(pages_dir, name + ".png")) and
                os.path.exists(os.path.join(work_dir, name + ".lines")) and
                os.path.exists(stamp) and open(stamp).read().strip() == digests[name])
        if not done:
            todo.append((name, files, pages_dir, work_dir))
    if todo:
        with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, min(jobs or os.cpu_count() or 2, len(todo)))) as pool:
            for (name, _, _, _), _lines in zip(todo, pool.map(_make_page, todo)):
                with open(os.path.join(work_dir, name + ".sha1"), "w") as f:
                    f.write(digests[name] + "\n")
    text = ["# Texture pages of the built images (assets/pages.py). Tab-separated:",
            "#   page <file> <width> <height> <white x> <white y>",
            "#   image <name> <x> <y> <width> <height> <left> <top> <right> <bottom>",
            "#     (on the page above, pixels from its top left; then its transparent edges)",
            "#   end <number of images>"]
    count = 0
    for name in groups:
        with open(os.path.join(work_dir, name + ".lines"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        text += lines
        count += sum(1 for line in lines if line.startswith("image\t"))
    text.append("end\t%d" % count)
    data = ("\n".join(text) + "\n").encode("utf-8")
    list_path = os.path.join(pages_dir, "pages.txt")
    try:
        with open(list_path, "rb") as f:
            same = f.read() == data
    except FileNotFoundError:
        same = False
    if not same:
        with open(list_path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(list_path + ".tmp", list_path)
    # Pages no longer configured go.
    keep = {n + ".png" for n in groups} | {"pages.txt"}
    for f in os.listdir(pages_dir):
        if f not in keep:
            os.remove(os.path.join(pages_dir, f))
    return len(todo)


if __name__ == "__main__":
    # pages.py OUT [WORK]: packs the images of manifest.txt already built in OUT.
    sys.dont_write_bytecode = True
    from build import read_manifest
    out_dir = sys.argv[1]
    names = [e[1] for e in read_manifest(os.path.join(os.path.dirname(os.path.abspath(__file__)), "manifest.txt"))
             if e[0] == "image"]
    print("pages: %d rebuilt" % build(out_dir, names, sys.argv[2] if len(sys.argv) > 2 else os.path.join(out_dir, "..", "work")))
