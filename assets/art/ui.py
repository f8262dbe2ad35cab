"""Buttons, backgrounds, the title logo, the tray, the side bar and its swatches, page arrows and the sticker panel."""
import math
import random

from . import svg as S
from .svg import el, fmt, blob, rrect, circle_d, heart, star, sparkle, lighten, darken, outline, mix
from .icons import icon

# The nail colour table shared by the painting, drying and decoration steps: swatch c shows NAIL_COLORS[c].
NAIL_COLORS = [
    (255, 255, 255), (36, 32, 40), (255, 255, 255), (224, 172, 140), (128, 20, 56), (136, 56, 200),
    (196, 168, 255), (28, 36, 100), (44, 92, 220), (120, 196, 255), (0, 184, 190), (150, 232, 200),
    (40, 160, 80), (160, 216, 56), (255, 226, 64), (200, 154, 40), (255, 150, 30), (255, 122, 96),
    (255, 176, 208), (255, 64, 150), (214, 32, 52),
]


def nail_hex(c):
    return "#%02X%02X%02X" % NAIL_COLORS[c]


# ---- round buttons -----------------------------------------------------------------------------------

def round_button(s, color, kind, icon_scale=0.56, extra=None, ring=True):
    w, h = s.w, s.h
    cx, cy = w / 2.0, h / 2.0 - 2
    r = min(w, h) / 2.0 - max(4.0, min(w, h) * 0.06)
    sw = max(2.5, r * 0.085)
    g = [el("circle", cx=cx, cy=cy, r=r, fill=s.lit(color), stroke=outline(color), stroke_width=sw)]
    if ring:
        g.append(el("circle", cx=cx, cy=cy, r=r * 0.8, fill="none", stroke=lighten(color, 0.35),
                    stroke_width=max(1.5, r * 0.06), opacity=0.8))
    g.append(el("ellipse", cx=cx - r * 0.32, cy=cy - r * 0.5, rx=r * 0.5, ry=r * 0.24, fill="#FFFFFF", opacity=0.42,
                transform="rotate(-22 %s %s)" % (fmt(cx - r * 0.32), fmt(cy - r * 0.5))))
    g.append(icon(kind, cx, cy + r * 0.03, 2 * r * icon_scale, outline(color), sw=max(2.0, r * 0.07), extra=extra))
    s.add('<g filter="%s">%s</g>' % (s.shadow(dy=max(2, r * 0.08), blur=max(1.5, r * 0.06), opacity=0.18),
                                     "".join(g)))


# ---- the sticker panel ---------------------------------------------------------------------------
#
# The panel places its buttons at half its width and the sticker's preview at 0.45 of it, at heights
# (from its bottom) 51.5 turn right, 104.5 smaller, 142.5 the preview, 210.5 bigger, 273.5 turn left
# and 339.5 delete. Everything is drawn on the preview's line: the panel's body is centred on it and
# each button's pill sits PILL_LEFT to the left of its picture's centre. The smaller button's pill
# sits PILL_DOWN lower, and the pills are short, so that the preview between it and the bigger button
# has room of its own.
PANEL_LINE = 0.45
PILL_LEFT = 4.0
PILL_DOWN = 5.0
PILL_W, PILL_H = 54.0, 34.0
PREVIEW_Y = 142.5
TURN_YS = (273.5, 51.5)


def pill_button(s, color, kind, icon_size=None, down=0.0):
    """The small rounded-rectangle buttons of the sticker panel."""
    w, h = s.w, s.h
    cx, cy = w / 2.0 - PILL_LEFT, h / 2.0 - 1 + down
    d = rrect(cx - PILL_W / 2, cy - PILL_H / 2, PILL_W, PILL_H, 14)
    s.add(blob(s, d, color, sw=2.5, shadow=s.shadow(dy=2, blur=1.5, opacity=0.18),
               gloss=(cx - PILL_W * 0.15, cy - PILL_H * 0.3, PILL_W * 0.3, PILL_H * 0.14, -8)))
    s.add(icon(kind, cx, cy, icon_size or (PILL_H * 0.72), outline(color), sw=2.0))


# ---- the title logo ----------------------------------------------------------------------------------

# Advance widths (in em) of DejaVu Sans Bold for the letters of the logo.
_ADV = {"V": 0.774, "e": 0.678, "l": 0.343, "t": 0.478, "r": 0.493, "o": 0.687, "m": 1.042, "a": 0.675}
_LOGO_COLORS = [S.ROSE, S.PINK, S.LILAC, S.SKY, S.MINT, S.LEMON, S.PEACH, S.ROSE]


def logo(s, cx, baseline, size, frame=1, sparkles=True):
    word = "Veltroma"
    track = 0.93
    total = sum(_ADV[ch] for ch in word) * size * track
    x = cx - total / 2.0
    bounce = [0, -6, 4, -4, 5, -5, 3, -2]
    tilt = [-7, 4, -3, 5, -4, 3, -5, 6]
    out = []
    glow = []
    for i, ch in enumerate(word):
        c = _LOGO_COLORS[i]
        adv = _ADV[ch] * size * track
        lx = x + adv / 2.0
        ly = baseline + bounce[i] * size / 100.0
        t = "rotate(%s %s %s)" % (tilt[i], fmt(lx), fmt(ly - size * 0.35))
        common = dict(x=lx, y=ly, font_family="DejaVu Sans", font_weight="bold", font_size=size, text_anchor="middle",
                      transform=t)
        glow.append(el("text", ch, fill="#FFFFFF", stroke="#FFFFFF", stroke_width=size * 0.3,
                       stroke_linejoin="round", **common))
        grad = s.linear([(0, lighten(c, 0.55)), (0.45, lighten(c, 0.1)), (1, darken(c, 0.08))], 0, 0, 0, 1)
        out.append(el("text", ch, fill=grad, stroke=outline(c), stroke_width=size * 0.1, stroke_linejoin="round",
                      paint_order="stroke", **common))
        # a small white shine on each letter
        out.append(el("ellipse", cx=lx - adv * 0.14, cy=ly - size * 0.56, rx=adv * 0.12, ry=size * 0.045,
                      fill="#FFFFFF", opacity=0.7, transform=t))
        x += adv
    s.add('<g filter="%s">%s</g>' % (s.shadow(dy=size * 0.06, blur=size * 0.05, opacity=0.2), "".join(glow)))
    s.add("".join(out))
    if sparkles:
        # two frames of twinkles: the same places, sizes traded
        spots = [(-0.47, -0.78, 1.0), (0.49, -0.7, 0.7), (0.12, -0.95, 0.55), (-0.2, 0.18, 0.5), (0.4, 0.2, 0.8),
                 (-0.36, -0.98, 0.45)]
        for k, (u, v, r) in enumerate(spots):
            big = (k % 2 == 0) == (frame == 1)
            rr = size * 0.2 * r * (1.0 if big else 0.45)
            px, py = cx + u * total, baseline + v * size
            c = S.LEMON if k % 3 else S.PINK
            s.add(el("path", d=sparkle(px, py, rr), fill=lighten(c, 0.2), stroke=outline(c), stroke_width=1.8,
                     stroke_linejoin="round"))
            s.add(el("circle", cx=px, cy=py, r=rr * 0.18, fill="#FFFFFF"))


def title(s, frame):
    w, h = s.w, s.h
    # a soft ribbon cloud behind the word
    cloud = "".join(el("circle", cx=w * u, cy=h * v, r=h * r) for u, v, r in (
        (0.18, 0.58, 0.3), (0.34, 0.5, 0.36), (0.52, 0.48, 0.38), (0.7, 0.52, 0.35), (0.84, 0.6, 0.28),
        (0.5, 0.66, 0.3), (0.28, 0.68, 0.26), (0.72, 0.7, 0.26)))
    s.add('<g filter="%s" fill="%s" opacity="0.92">%s</g>' % (s.shadow(dy=4, blur=4, opacity=0.12), "#FFF0F7", cloud))
    s.add(el("g", cloud, fill="none", stroke=lighten(S.PINK, 0.35), stroke_width=3, opacity=0.0))
    logo(s, w / 2.0, h * 0.66, 108, frame)
    # a little crown of hearts on top
    for k, (u, c) in enumerate(((0.43, S.PINK), (0.5, S.ROSE), (0.57, S.LILAC))):
        hw = 26 if k == 1 else 18
        s.add(blob(s, heart(w * u, h * (0.12 if k == 1 else 0.16), hw), c, sw=2, shadow=False,
                   gloss=(w * u - hw * 0.2, h * 0.1, hw * 0.18, hw * 0.1)))


# ---- backgrounds -------------------------------------------------------------------------------------

def bunting(s, y, colors, n=9, depth=50, sag=28):
    w = s.w
    pts = [(i * w / (n - 1), y + sag * math.sin(math.pi * i / (n - 1))) for i in range(n)]
    cord = "M" + " L".join("%s %s" % (fmt(float(px)), fmt(float(py))) for px, py in pts)
    out = [el("path", d=cord, fill="none", stroke="#E7A6C4", stroke_width=3)]
    for i in range(n - 1):
        (x0, y0), (x1, y1) = pts[i], pts[i + 1]
        mx = (x0 + x1) / 2
        c = colors[i % len(colors)]
        a = (x0 + (x1 - x0) * 0.12, y0 + (y1 - y0) * 0.12)
        b = (x0 + (x1 - x0) * 0.88, y0 + (y1 - y0) * 0.88)
        tip = (mx, (y0 + y1) / 2 + depth)
        d = S.rounded_poly([a, b, tip], 8)
        out.append(blob(s, d, c, sw=2.5, shadow=False))
        out.append(el("circle", cx=mx, cy=(y0 + y1) / 2 + depth * 0.38, r=5, fill="#FFFFFF", opacity=0.75))
    return el("g", "".join(out), filter=s.shadow(dy=3, blur=2, opacity=0.12))


def wall(s, top, bottom, dot, kind="dots", stripes=None):
    g = s.linear([(0, top), (1, bottom)])
    s.add(el("rect", x=0, y=0, width=s.w, height=s.h, fill=g))
    if stripes:
        sw = 48
        pat = s.pattern(sw * 2, 10, el("rect", x=0, y=0, width=sw, height=10, fill=stripes))
        s.add(el("rect", x=0, y=0, width=s.w, height=s.h, fill=pat, opacity=0.35))
    half = 36
    if kind == "hearts":
        cell = el("path", d=heart(half / 2, half / 2, 16), fill=dot) + el("circle", cx=half * 1.5, cy=half * 1.5,
                                                                         r=3.5, fill=dot)
    elif kind == "stars":
        cell = el("path", d=star(half / 2, half / 2, 9), fill=dot) + el("circle", cx=half * 1.5, cy=half * 1.5,
                                                                       r=3.5, fill=dot)
    else:
        cell = el("circle", cx=half / 2, cy=half / 2, r=5, fill=dot) + el("circle", cx=half * 1.5, cy=half * 1.5,
                                                                         r=3, fill=dot)
    pat = s.pattern(half * 2, half * 2, cell)
    s.add(el("rect", x=0, y=0, width=s.w, height=s.h, fill=pat, opacity=0.45))


def scatter_twinkles(s, seed, n, area, colors, rmin=6, rmax=14, opacity=0.8):
    rnd = random.Random(seed)
    x0, y0, x1, y1 = area
    out = []
    for i in range(n):
        x, y = rnd.uniform(x0, x1), rnd.uniform(y0, y1)
        r = rnd.uniform(rmin, rmax)
        c = colors[i % len(colors)]
        if i % 3 == 0:
            out.append(el("path", d=sparkle(x, y, r), fill="#FFFFFF", opacity=opacity))
        elif i % 3 == 1:
            out.append(el("path", d=heart(x, y, r * 1.4), fill=c, opacity=opacity * 0.6))
        else:
            out.append(el("circle", cx=x, cy=y, r=r * 0.45, fill=c, opacity=opacity * 0.6))
    s.add("".join(out))


def polish_bottle(s, x, y, w, h, color, cap=S.LILAC, heart_label=True):
    """A polish bottle standing with its bottom centre at (x, y)."""
    bw, bh = w, h * 0.62
    body = rrect(x - bw / 2, y - bh, bw, bh, bw * 0.3)
    neck = rrect(x - bw * 0.18, y - bh - h * 0.07, bw * 0.36, h * 0.1, 3)
    capd = rrect(x - bw * 0.24, y - h, bw * 0.48, h * 0.32, bw * 0.14)
    out = blob(s, capd, cap, sw=2.5, shadow=False, gloss=(x - bw * 0.1, y - h * 0.9, bw * 0.06, h * 0.08, 0))
    out += blob(s, neck, S.SILVER, sw=2, shadow=False)
    out += blob(s, body, color, sw=3, shadow=False, gloss=(x - bw * 0.22, y - bh * 0.7, bw * 0.12, bh * 0.28, 0))
    if heart_label:
        out += el("path", d=heart(x + bw * 0.05, y - bh * 0.42, bw * 0.36), fill="#FFFFFF", opacity=0.6)
    return el("g", out, filter=s.shadow(dy=4, blur=3, opacity=0.15))


def main_background(s):
    wall(s, "#FFEAF4", "#FFF3E6", "#FFFFFF", "hearts", stripes="#FFD3E7")
    # floor
    s.add(el("path", d="M0 860 Q384 830 768 860 V1024 H0 Z", fill=s.linear([(0, "#E5D4FF"), (1, "#CDB6FF")])))
    s.add(el("path", d="M0 860 Q384 830 768 860", fill="none", stroke="#FFFFFF", stroke_width=6, opacity=0.7))
    # a shelf of polish bottles on the right
    s.add(blob(s, rrect(446, 498, 300, 18, 9), S.PEACH, sw=3, shadow=True))
    for i, (c, cap) in enumerate(((S.ROSE, S.LILAC), (S.SKY, S.PINK), (S.LEMON, S.MINT), (S.LILAC, S.ROSE),
                                  (S.MINT, S.SKY))):
        hh = 74 + (i % 2) * 14
        s.add(polish_bottle(s, 478 + i * 59, 498, 40, hh, c, cap))
    s.add(bunting(s, 6, [S.PINK, S.LEMON, S.MINT, S.SKY, S.LILAC, S.PEACH], n=9, depth=46, sag=30))
    scatter_twinkles(s, 3, 26, (20, 120, 750, 820), [S.PINK, S.LILAC, S.SKY])


def splash(s):
    g = s.radial([(0, "#FFF6FB"), (0.6, "#FFD9EC"), (1, "#E9D6FF")], 0.5, 0.42, 0.75)
    s.add(el("rect", x=0, y=0, width=s.w, height=s.h, fill=g))
    pat = s.pattern(72, 72, el("path", d=heart(18, 18, 14), fill="#FFFFFF") + el("circle", cx=54, cy=54, r=4,
                                                                                  fill="#FFFFFF"))
    s.add(el("rect", x=0, y=0, width=s.w, height=s.h, fill=pat, opacity=0.5))
    # a big friendly polish bottle with a face
    s.add(el("ellipse", cx=384, cy=640, rx=150, ry=24, fill="#B06C9C", opacity=0.15))
    s.add(polish_bottle(s, 384, 636, 210, 330, S.ROSE, S.LILAC, heart_label=False))
    s.add(S.face(384, 560, 60, closed=False, mouth="smile"))
    for (x, y, r, c) in ((230, 340, 34, S.LEMON), (548, 300, 26, S.PINK), (570, 520, 20, S.SKY),
                         (196, 560, 22, S.MINT), (600, 420, 14, S.LEMON)):
        s.add(el("path", d=sparkle(x, y, r), fill=lighten(c, 0.2), stroke=outline(c), stroke_width=2.5,
                 stroke_linejoin="round"))
    logo(s, 384, 820, 140, 1, sparkles=False)
    scatter_twinkles(s, 11, 18, (30, 40, 740, 990), [S.PINK, S.LILAC, S.SKY], rmin=5, rmax=12)


def level_background(s):
    wall(s, "#EFE6FF", "#E4F5FF", "#FFFFFF", "stars", stripes=None)
    # soft clouds
    for (x, y, r) in ((120, 980, 90), (260, 1010, 70), (650, 990, 100), (520, 1020, 60), (700, 80, 70),
                      (600, 40, 50)):
        s.add(el("circle", cx=x, cy=y, r=r, fill="#FFFFFF", opacity=0.55))
    s.add(bunting(s, 4, [S.LILAC, S.SKY, S.PINK, S.MINT, S.LEMON], n=8, depth=40, sag=24))
    scatter_twinkles(s, 5, 30, (10, 90, 758, 1000), [S.LILAC, S.PINK, S.SKY], rmin=5, rmax=12)


def play_background(s):
    wall(s, "#FFF1E4", "#FFE4EE", "#FFFFFF", "dots", stripes=None)
    spot = s.radial([(0, "#FFFFFF", 0.95), (0.55, "#FFFFFF", 0.5), (1, "#FFFFFF", 0)], 0.5, 0.5, 0.5)
    s.add(el("ellipse", cx=347, cy=430, rx=330, ry=380, fill=spot))
    # a soft rainbow arc behind the hand
    for k, c in enumerate((S.PINK, S.LEMON, S.MINT, S.SKY, S.LILAC)):
        s.add(el("path", d="M%d 820 A%d %d 0 0 1 %d 820" % (40 + k * 26, 307 - k * 26, 330 - k * 26, 654 - k * 26),
                 fill="none", stroke=c, stroke_width=22, opacity=0.22, stroke_linecap="round"))
    scatter_twinkles(s, 9, 22, (20, 120, 748, 800), [S.PINK, S.LILAC, S.SKY, S.LEMON])


# ---- the tray, side bar, swatches -------------------------------------------------------------------

def tray(s):
    w, h = s.w, s.h
    top = 16
    body = "M0 %d Q0 %d 30 %d H%d Q%d %d %d %d V%d H0 Z" % (top + 30, top, top, w - 30, w, top, w, top + 30, h)
    s.add('<g filter="%s">%s</g>' % (s.shadow(dy=-4, blur=5, opacity=0.16), el(
        "path", d=body, fill=s.linear([(0, "#FFD6EA"), (0.35, "#FFB9DA"), (1, "#F79BC8")]),
        stroke=outline(S.PINK), stroke_width=4)))
    # the lip along the top edge
    s.add(el("path", d="M8 %d Q8 %d 34 %d H%d Q%d %d %d %d" % (top + 32, top + 8, top + 8, w - 34, w - 8, top + 8,
                                                            w - 8, top + 32),
             fill="none", stroke="#FFFFFF", stroke_width=7, opacity=0.65, stroke_linecap="round"))
    pat = s.pattern(56, 56, el("path", d=heart(14, 14, 12), fill="#FFFFFF") + el("circle", cx=42, cy=42, r=3.5,
                                                                                 fill="#FFFFFF"))
    s.add(el("path", d=body, fill=pat, opacity=0.28))
    # a scalloped front edge
    scallops = "".join(el("circle", cx=x, cy=h - 8, r=16) for x in range(0, w + 32, 32))
    s.add(el("g", scallops, fill="#F48BBE", opacity=0.5))


def side_bar(s):
    # The visible bar spans x 18..122; the colour list runs down a groove centred at x 72 from y 58 to 608.
    w, h = s.w, s.h
    d = rrect(18, 6, 100, h - 14, 40)
    s.add(blob(s, d, S.PINK, sw=4, fill=s.linear([(0, "#FFF7FB"), (1, "#FFE3F0")], 0, 0, 1, 0),
               shadow=s.shadow(dy=4, blur=4, opacity=0.18)))
    s.add(el("path", d=rrect(38, 50, 68, h - 90, 30), fill="#F6E8FF", stroke="#E2CCF7", stroke_width=2.5))
    for y, flip in ((30, False), (h - 22, True)):
        a = "M62 %d L72 %d L82 %d" % ((y + 5, y - 5, y + 5) if not flip else (y - 5, y + 5, y - 5))
        s.add(el("path", d=a, fill="none", stroke=outline(S.LILAC), stroke_width=5, stroke_linecap="round",
                 stroke_linejoin="round", opacity=0.8))
    for y in (130, 330, 530):
        s.add(el("path", d=heart(28, y, 12), fill=S.PINK, opacity=0.5))


def swatch(s, c):
    color = nail_hex(c)
    w, h = s.w, s.h
    cx = w / 2.0
    body = rrect(cx - 18, 22, 36, 29, 11)
    neck = rrect(cx - 6, 17, 12, 7, 2)
    cap = rrect(cx - 9, 4, 18, 15, 5)
    sh = s.shadow(dy=2, blur=1.5, opacity=0.18)
    g = blob(s, cap, S.LILAC, sw=2, shadow=False)
    g += blob(s, neck, S.SILVER, sw=1.5, shadow=False)
    g += blob(s, body, color, sw=2.2, shadow=False, gloss=(cx - 9, 30, 4, 8, 0))
    g += el("circle", cx=cx + 8, cy=43, r=2.2, fill="#FFFFFF", opacity=0.7)
    s.add(el("g", g, filter=sh))


def page_arrow(s, forward):
    round_button(s, S.SKY, "next" if forward else "prev", icon_scale=0.6)


def sticker_panel(s):
    w, h = s.w, s.h
    x = PANEL_LINE * w
    half = x - 2.5
    d = rrect(x - half, 4, 2 * half, h - 10, 32)
    s.add(blob(s, d, S.LILAC, sw=3.5, fill=s.linear([(0, "#FBF6FF"), (1, "#EEE2FF")], 0, 0, 1, 1),
               shadow=s.shadow(dy=3, blur=3, opacity=0.18)))
    # the two turn buttons are the two ends of one loop around the size buttons and the preview: a sky
    # rail that leaves the top one, runs down both sides and comes into the bottom one
    top, bottom = h - TURN_YS[0], h - TURN_YS[1]
    rail = rrect(x - 27, top, 54, bottom - top, 24)
    s.add(el("path", d=rail, fill=lighten(S.SKY, 0.72), stroke=lighten(S.SKY, 0.25), stroke_width=5))
    # a line that sets delete apart
    yd = h - (TURN_YS[0] + 339.5) / 2.0
    s.add(el("path", d="M%s %s H%s" % (fmt(x - 20), fmt(yd), fmt(x + 20)), stroke="#DCC8F5", stroke_width=3,
             stroke_linecap="round"))
    # the preview's own round window
    s.add(el("circle", cx=x, cy=h - PREVIEW_Y, r=22, fill="#FFFFFF", stroke="#E2CCF7", stroke_width=2.5))


def tile_card(s, color):
    """The rounded cards of the texture and category buttons."""
    w, h = s.w, s.h
    d = rrect(6, 5, w - 12, h - 14, 26)
    s.add(blob(s, d, color, sw=3.5, fill=s.linear([(0, lighten(color, 0.8)), (1, lighten(color, 0.55))]),
               shadow=s.shadow(dy=4, blur=3, opacity=0.18), gloss=(w * 0.3, 16, w * 0.26, 7, 0)))
    s.add(el("path", d=rrect(14, 13, w - 28, h - 30, 20), fill="none", stroke="#FFFFFF", stroke_width=3,
             opacity=0.8, stroke_dasharray="2 9", stroke_linecap="round"))


# ---- the finished nail's frame on a hand card, and the picked sticker's glow -------------------------

def nail_frame(s):
    """A little framed picture for the card's corner: cream frame, rose outline, a soft light inside for the
    nail drawn over it, a tiny heart on top."""
    w, h = s.w, s.h
    d = rrect(5, 6, w - 10, h - 14, 16)
    s.add(blob(s, d, S.PINK, sw=3.0, fill=s.linear([(0, "#FFFFFF"), (1, S.CREAM)]),
               shadow=s.shadow(dy=3, blur=2.5, opacity=0.18)))
    inner = s.radial([(0, "#FFFFFF"), (0.7, lighten(S.LILAC, 0.82)), (1, lighten(S.LILAC, 0.62))], 0.5, 0.45, 0.65)
    s.add(el("path", d=rrect(12, 13, w - 24, h - 28, 11), fill=inner, stroke=lighten(S.PINK, 0.35), stroke_width=1.5))
    s.add(el("path", d=heart(w / 2, 9, 14), fill=s.lit(S.ROSE), stroke=outline(S.ROSE), stroke_width=1.5))


# The picked sticker's glow: a soft light all round the sticker's box and nothing inside it, so the
# sticker itself shows as it is. The box maps to the middle GLOW_INNER square of the picture.
GLOW_INNER = 128


def picked_glow(s):
    """A rose light with a warm white core, a few units outside a square, fading out on both sides of
    its line (so it is faint where the square's edge is), rounded at the corners."""
    w, h = s.w, s.h
    lo = (w - GLOW_INNER) / 2.0
    keep = s.mask(el("rect", x=0, y=0, width=w, height=h, fill="#FFFFFF") +
                  el("rect", x=lo, y=lo, width=GLOW_INNER, height=GLOW_INNER, fill="#000000"))

    def line(gap, r):
        return rrect(lo - gap, lo - gap, GLOW_INNER + 2 * gap, GLOW_INNER + 2 * gap, r)

    s.add('<g mask="%s">' % keep +
          el("path", d=line(8, 16), fill="none", stroke="#FF6FB0", stroke_width=9, opacity=0.8, filter=s.blur(3.5)) +
          el("path", d=line(6, 14), fill="none", stroke="#FFF4C2", stroke_width=3.5, filter=s.blur(1.3)) +
          "</g>")


ITEMS = [
    (r"Default1\.png", lambda s: splash(s)),
    (r"main_background\.png", lambda s: main_background(s)),
    (r"LevelScreen_BG\.png", lambda s: level_background(s)),
    (r"PlayArea_bg\.png", lambda s: play_background(s)),
    (r"main_title([12])\.png", lambda s, f: title(s, f)),
    (r"moreapp1\.png", lambda s: round_button(s, S.SKY, "dots", 0.6, extra=[S.PINK, S.LEMON, S.MINT, S.LILAC])),
    (r"sounodn1\.png", lambda s: round_button(s, S.MINT, "music", 0.6)),
    (r"soundof1\.png", lambda s: round_button(s, mix(S.MINT, "#C8C8D0", 0.45), "music_off", 0.6)),
    (r"play1\.png", lambda s: round_button(s, S.ROSE, "play", 0.5)),
    (r"Home\.png", lambda s: round_button(s, S.PINK, "home", 0.6)),
    (r"Next_1\.png", lambda s: round_button(s, "#7FD6A4", "next", 0.6)),
    (r"setting_1\.png", lambda s: round_button(s, S.LILAC, "gear", 0.62, extra=outline(S.LILAC))),
    (r"setting_2\.png", lambda s: round_button(s, S.SKY, "grid", 0.52)),
    (r"setting_3\.png", lambda s: round_button(s, S.MINT, "music", 0.6)),
    (r"Setting_3_off\.png", lambda s: round_button(s, mix(S.MINT, "#C8C8D0", 0.45), "music_off", 0.6)),
    (r"setting_4\.png", lambda s: round_button(s, S.PEACH, "share", 0.56)),
    (r"PL1_panle\.png", lambda s: tray(s)),
    (r"PL2_side_bar\.png", lambda s: side_bar(s)),
    (r"PL2_SidePanel_(\d+)\.png", lambda s, c: swatch(s, c)),
    (r"Next\.png", lambda s: page_arrow(s, True)),
    (r"Prev\.png", lambda s: page_arrow(s, False)),
    (r"Sticker_Buttonpanel\.png", lambda s: sticker_panel(s)),
    (r"Sticker_Delete\.png", lambda s: pill_button(s, S.ROSE, "trash")),
    (r"Sticker_Rotation_Left\.png", lambda s: pill_button(s, S.SKY, "rot_left")),
    (r"Sticker_Rotation_Right\.png", lambda s: pill_button(s, S.SKY, "rot_right")),
    (r"Sticker_Plus\.png", lambda s: pill_button(s, "#7FD6A4", "plus", 26)),
    (r"Sticker_Minus\.png", lambda s: pill_button(s, S.LEMON, "minus", 26, down=PILL_DOWN)),
    (r"LevelScreen_frame\.png", lambda s: nail_frame(s)),
    (r"sticker_glow\.png", lambda s: picked_glow(s)),
]


def play_overlay(s, frame):
    # The overlay is centred at (96, 96) of the play button, so the button's centre lies at (74, 96) here.
    cx, cy, r = 74.0, 96.0, 60.0
    spots = [(-130, 1.0), (-40, 0.55), (20, 0.8), (100, 0.5), (160, 0.7), (230, 0.45)]
    for k, (a, size) in enumerate(spots):
        big = (k % 2 == 0) == (frame == 2)
        rr = (17 if big else 8) * size + 3
        ang = math.radians(a + (0 if frame == 2 else 18))
        x, y = cx + r * math.cos(ang), cy + r * math.sin(ang)
        c = (S.LEMON, "#FFFFFF", S.PINK)[k % 3]
        s.add(el("path", d=sparkle(x, y, rr), fill=c, stroke=outline(S.LEMON if c != S.PINK else S.PINK),
                 stroke_width=1.6, stroke_linejoin="round"))
    # a travelling shine on the button's rim
    a0 = math.radians(-150 if frame == 2 else -100)
    a1 = a0 + math.radians(40)
    rr = 52.0
    s.add(el("path", d="M%s %s A%s %s 0 0 1 %s %s" % tuple(fmt(float(v)) for v in (
        cx + rr * math.cos(a0), cy + rr * math.sin(a0), rr, rr, cx + rr * math.cos(a1), cy + rr * math.sin(a1))),
        fill="none", stroke="#FFFFFF", stroke_width=7, stroke_linecap="round", opacity=0.7))


ITEMS.append((r"play([23])\.png", lambda s, f: play_overlay(s, f)))
