"""Checks that the drawn pictures fit where the scenes put them, by looking at their pixels.

Positions are in the 768 x 1024 design space with y up; image rows are counted from the top.
"""
import os

from pngread import Png

NAIL_BASE = (347, 406)          # bottom centre of every nail image
FINGER_BASE = (352, 129)        # bottom centre of the hand images
CUT_POINTS = {5: (349, 979), 4: (352, 941), 3: (352, 907), 2: (350, 865)}
TIP_MARGIN = 24                 # "just above": the tip stands at most this far above its cut point
DRYER_TOP_CENTRE = (384, 1024)  # the dryer hangs from here by its top centre
KNOB = (386, 713)
SIDE_BAR_CENTRE = (700, 570)
SWATCH_W = 56
GLOW_CENTRE = (315, 741)
PREVIEW = (0.45, 142.5, 0.45)   # the sticker's preview on its panel: x as a share of the width, y, scale


def _top_opaque_row(png, x, threshold=128):
    for y in range(png.h):
        if png.alpha(x, y) >= threshold:
            return y
    return None


def _mean_alpha(png, x0, y0, x1, y1, skip=None, step=3):
    total = n = 0
    for y in range(max(0, y0), min(png.h, y1), step):
        for x in range(max(0, x0), min(png.w, x1), step):
            if skip and skip(x, y):
                continue
            total += png.alpha(x, y)
            n += 1
    return total / float(n * 255) if n else 0.0


def check(out, sizes):
    problems = []

    def load(name):
        return Png(os.path.join(out, name))

    # Each overgrown stage's tip stands just above the point where the clipper cuts it.
    for stage, (cx, cy) in CUT_POINTS.items():
        png = load("PL1_Nail_%d.png" % stage)
        col = cx - (NAIL_BASE[0] - png.w // 2)
        top = _top_opaque_row(png, col)
        tip_y = NAIL_BASE[1] + png.h - top if top is not None else None
        if tip_y is None or not (cy < tip_y <= cy + TIP_MARGIN):
            problems.append("PL1_Nail_%d.png: tip at y %s, cut point at y %d" % (stage, tip_y, cy))
    # The trimmed nail stays under the fingertip; the hand is opaque under the whole nail.
    trimmed = load("PL1_Nail_1.png")
    nail_top = NAIL_BASE[1] + trimmed.h
    for n in range(1, 5):
        png = load("PL_finger_%d.png" % n)
        left = FINGER_BASE[0] - png.w // 2
        top = _top_opaque_row(png, NAIL_BASE[0] - left)
        tip_y = FINGER_BASE[1] + png.h - top if top is not None else None
        if tip_y is None or not (nail_top < tip_y < nail_top + 40):
            problems.append("PL_finger_%d.png: fingertip at y %s, trimmed nail top at y %d" % (n, tip_y, nail_top))
        for x, y in [(x, y) for y in (NAIL_BASE[1] + 40, (NAIL_BASE[1] + nail_top) // 2, nail_top - 70)
                     for x in (NAIL_BASE[0] - 80, NAIL_BASE[0], NAIL_BASE[0] + 80)] + [(NAIL_BASE[0], nail_top - 4)]:
            row = FINGER_BASE[1] + png.h - y
            if png.alpha(x - left, row) < 250:
                problems.append("PL_finger_%d.png: not opaque under the nail at (%d, %d)" % (n, x, y))
    # The painted nail is white and grey only, so that a tint gives its colour.
    png = load("PL2_Nail.png")
    for y in range(0, png.h, 7):
        for x in range(0, png.w, 7):
            r, g, b, a = png.pixel(x, y)
            if a > 0 and not (abs(r - g) <= 2 and abs(g - b) <= 2):
                problems.append("PL2_Nail.png: coloured pixel at (%d, %d)" % (x, y))
                break
    # The painted nail covers the trimmed nail's shape.
    if (png.w, png.h) != (trimmed.w, trimmed.h):
        problems.append("PL2_Nail.png and PL1_Nail_1.png differ in size")
    # The dryer: its knob sits on it, and the nail under its glass stays visible.
    for name in ("PL3_nail_dryer_off.png", "PL3_nail_dryer_onn.png"):
        png = load(name)
        left = DRYER_TOP_CENTRE[0] - png.w // 2
        kx, ky = KNOB[0] - left, DRYER_TOP_CENTRE[1] - KNOB[1]
        if png.alpha(kx, ky) < 250:
            problems.append("%s: the knob's place (%d, %d) is not on the dryer" % (name, KNOB[0], KNOB[1]))
        nx0 = NAIL_BASE[0] - trimmed.w // 2 - left
        nx1 = nx0 + trimmed.w
        ny0 = DRYER_TOP_CENTRE[1] - nail_top
        knob_r = 62
        cover = _mean_alpha(png, nx0, ny0, nx1, png.h,
                            skip=lambda x, y: (x - kx) ** 2 + (y - ky) ** 2 < knob_r ** 2)
        if cover > 0.5:
            problems.append("%s: covers the nail too much (mean opacity %.2f)" % (name, cover))
    # The spray's nozzle is where the mist starts: 51 right and 85 up of the bottle's centre.
    png = load("PL1_tool_2.png")
    nx, ny = png.w // 2 + 51, png.h // 2 - 85
    if max(png.alpha(x, y) for x in range(nx - 4, nx + 5) for y in range(ny - 4, ny + 5)) < 200:
        problems.append("PL1_tool_2.png: no nozzle at (%d, %d)" % (nx, ny))
    # The colour and item lists: inside the screen and on the visible bar.
    bw, bh = sizes["PL2_side_bar.png"]
    view_w, view_h = SWATCH_W + 30, 550
    lx = SIDE_BAR_CENTRE[0] - bw / 2.0 + 0.7 * bw - 0.5 * view_w
    ly = SIDE_BAR_CENTRE[1] - bh / 2.0 + 0.05 * bh
    if lx < 0 or lx + view_w > 768 or ly < 0 or ly + view_h > 1024:
        problems.append("the side bar's list (%.0f..%.0f, %.0f..%.0f) leaves the screen" % (
            lx, lx + view_w, ly, ly + view_h))
    bar = load("PL2_side_bar.png")
    sx = int(round(lx - (SIDE_BAR_CENTRE[0] - bw / 2.0) + SWATCH_W / 2.0))
    for y in range(int(ly), int(ly + view_h), 25):
        row = int(SIDE_BAR_CENTRE[1] + bh / 2.0 - y) - 1
        for x in (sx - SWATCH_W // 2, sx, sx + SWATCH_W // 2):
            if bar.alpha(x, row) < 250:
                problems.append("PL2_side_bar.png: the list runs off the bar at (%d, %d)" % (x, row))
    for name in [n for n in sizes if n.startswith(("PL2_SidePanel_", "sub_penal_item_"))]:
        if sizes[name][0] != SWATCH_W:
            problems.append("%s: list entries are %d wide" % (name, SWATCH_W))
    # Stickers keep a transparent margin.
    for name in [n for n in sizes if n.startswith("main_item_")]:
        png = load(name)
        edge = [png.alpha(x, y) for x in range(png.w) for y in (0, png.h - 1)] + [
            png.alpha(x, y) for y in range(png.h) for x in (0, png.w - 1)]
        if max(edge) > 8:
            problems.append("%s: touches its edge" % name)
    # The sticker panel's buttons fit between their neighbours.
    centres = [51.5, 104.5, 210.5, 273.5, 339.5]
    pw, ph = sizes["Sticker_Buttonpanel.png"]
    for name in ("Sticker_Delete.png", "Sticker_Rotation_Left.png", "Sticker_Rotation_Right.png", "Sticker_Plus.png",
                 "Sticker_Minus.png"):
        w, h = sizes[name]
        if h > min(b - a for a, b in zip(centres, centres[1:])) or w > pw or centres[-1] + h / 2.0 > ph:
            problems.append("%s: %dx%d does not fit the panel" % (name, w, h))
    # ... and everything on it stands on the preview's line (0.45 of the panel's width; the buttons are
    # placed at half of it), with the preview clear of the smaller button under it.
    line = 0.45 * pw
    for name, yc in (("Sticker_Rotation_Right.png", 51.5), ("Sticker_Minus.png", 104.5), ("Sticker_Plus.png", 210.5),
                     ("Sticker_Rotation_Left.png", 273.5), ("Sticker_Delete.png", 339.5)):
        png = load(name)
        x0, x1, y0, _ = _opaque_box(png)
        mid = 0.5 * pw - png.w / 2.0 + (x0 + x1) / 2.0
        if abs(mid - line) > 1.5:
            problems.append("%s: drawn at x %.1f of the panel, its preview at %.1f" % (name, mid, line))
        if name == "Sticker_Minus.png":
            top = yc + png.h / 2.0 - y0
            preview_bottom = PREVIEW[1] - PREVIEW[2] * sizes["main_item_3_1.png"][1] / 2.0
            if top > preview_bottom:
                problems.append("%s: reaches y %.1f of the panel, into the preview (from %.1f)" % (
                    name, top, preview_bottom))
    png = load("Sticker_Buttonpanel.png")
    x0, x1, _, _ = _opaque_box(png)
    if abs((x0 + x1) / 2.0 - line) > 1.5:
        problems.append("Sticker_Buttonpanel.png: centred at x %.1f, its preview at %.1f" % ((x0 + x1) / 2.0, line))
    # The foam spot, drawn centred at (315, 741), lies over the middle of the trimmed nail and covers
    # most of its width.
    png = load("PL1_glow.png")
    left = GLOW_CENTRE[0] - png.w / 2.0
    x0, x1, _, _ = _opaque_box(png)
    foam_mid = left + (x0 + x1) / 2.0
    if abs(foam_mid - NAIL_BASE[0]) > 6:
        problems.append("PL1_glow.png: the foam is centred at x %.0f, the nail at %d" % (foam_mid, NAIL_BASE[0]))
    if x1 - x0 < 0.75 * trimmed.w:
        problems.append("PL1_glow.png: the foam is %d wide, the nail %d" % (x1 - x0, trimmed.w))
    return problems


def _opaque_box(png, threshold=128):
    """(x0, x1, y0, y1) of the pixels at least this opaque, rows from the top; x1 and y1 exclusive."""
    xs, ys = [], []
    for y in range(png.h):
        for x in range(png.w):
            if png.alpha(x, y) >= threshold:
                xs.append(x)
                ys.append(y)
    return min(xs), max(xs) + 1, min(ys), max(ys) + 1
