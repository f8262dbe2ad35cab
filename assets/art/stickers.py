"""Stickers: eight categories of ten, each drawn in a 100 x 100 box with a transparent margin.

Categories: 1 hearts, 2 stars, 3 flowers, 4 gems, 5 bows, 6 butterflies, 7 fruit, 8 animals. The same
drawing serves the sticker ("main_item_i_j"), its list icon ("sub_penal_item_i_j", on a round tile) and
the category buttons ("PlayArea_4_penal_item_i", three stickers on a card).
"""
import math

from . import svg as S
from .svg import el, fmt, blob, rrect, heart, star, sparkle, lighten, darken, outline, mix, circle_d, ellipse_d, \
    rounded_poly, star_pts
from . import ui

PURPLE = "#B28CFF"
BLUE = "#6EC9FF"
COLS = [S.ROSE, S.PINK, S.LILAC, S.SKY, S.MINT, S.LEMON, S.PEACH, S.CORAL, PURPLE, BLUE]
RAINBOW = [S.ROSE, S.PEACH, S.LEMON, S.MINT, S.SKY, S.LILAC]
SW = 3.0


def _g(*parts, **kw):
    return el("g", "".join(parts), **kw)


def dots_over(s, d, color="#FFFFFF", r=5, step=18, opacity=0.85):
    pat = s.pattern(step, step, el("circle", cx=step / 4, cy=step / 4, r=r * 0.6, fill=color) + el(
        "circle", cx=step * 0.75, cy=step * 0.75, r=r * 0.6, fill=color))
    return el("path", d=d, fill=pat, opacity=opacity)


def stripes_over(s, d, color="#FFFFFF", width=7, step=16, angle=45, opacity=0.55):
    pat = s.pattern(step, step, el("rect", x=0, y=0, width=width, height=step, fill=color),
                    transform="rotate(%d)" % angle)
    return el("path", d=d, fill=pat, opacity=opacity)


def rainbow_fill(s, d, colors=RAINBOW, vertical=True):
    n = len(colors)
    stops = []
    for i, c in enumerate(colors):
        stops.append((i / float(n), c))
        stops.append(((i + 1) / float(n) - 0.001, c))
    g = s.linear(stops, 0, 0, 0 if not vertical else 1, 1 if vertical else 0) if False else s.linear(
        stops, 0, 0, 1 if not vertical else 0, 1 if vertical else 0)
    return g


# ---- 1 hearts ---------------------------------------------------------------------------------------------

def hearts(s, j):
    c = COLS[j - 1]
    d = heart(50, 52, 80, 74)
    gl = (34, 36, 10, 6, -35)
    if j == 1:
        s.add(blob(s, d, c, SW, gloss=gl))
    elif j == 2:
        s.add(blob(s, d, c, SW, gloss=gl, extra=dots_over(s, d, r=6, step=20)))
    elif j == 3:
        s.add(blob(s, heart(38, 44, 56, 52), PURPLE, SW, gloss=(28, 34, 7, 4, -35)))
        s.add(blob(s, heart(60, 60, 62, 58), c, SW, gloss=(48, 48, 8, 5, -35)))
    elif j == 4:
        s.add(blob(s, d, c, SW, gloss=gl, extra=S.face(50, 52, 26)))
    elif j == 5:
        s.add(blob(s, d, c, SW, gloss=gl, extra=stripes_over(s, d)))
    elif j == 6:
        s.add(blob(s, d, c, SW, gloss=gl, extra=el("path", d=star(50, 52, 17, 8, round_=2.5), fill="#FFFFFF",
                                                       stroke=outline(c), stroke_width=2)))
    elif j == 7:
        for sx in (-1, 1):
            wing = "M%s 46 q%s -22 %s -14 q%s 2 %s 8 q%s 2 %s 8 q%s 4 %s 10 Z" % tuple(fmt(float(v)) for v in (
                50 + sx * 24, sx * 14, sx * 24, sx * 6, sx * -2, sx * 4, sx * -2, sx * 2, sx * -8))
            s.add(blob(s, wing, S.WHITE if False else "#FFFFFF", 2.5, shadow=False, stroke=outline(S.SKY)))
        s.add(blob(s, heart(50, 54, 58, 54), c, SW, gloss=(38, 42, 7, 4, -35)))
    elif j == 8:
        s.add(el("path", d="M50 86 Q44 92 52 97", fill="none", stroke=outline(c), stroke_width=2.5,
                 stroke_linecap="round"))
        s.add(blob(s, heart(50, 46, 72, 68), c, SW, gloss=(34, 30, 9, 5, -35)))
        s.add(el("path", d="M46 80 L54 80 L50 86 Z", fill=outline(c)))
    elif j == 9:
        s.add(blob(s, d, c, SW, gloss=gl))
        s.add(el("path", d=heart(50, 54, 44, 40), fill="#FFFFFF", opacity=0.9, stroke=outline(c), stroke_width=2))
        s.add(el("path", d=heart(50, 55, 24, 22), fill=S.ROSE, stroke=outline(S.ROSE), stroke_width=2))
    else:
        s.add(blob(s, d, S.PINK, SW, fill=rainbow_fill(s, d), gloss=gl))


# ---- 2 stars -----------------------------------------------------------------------------------------------

def stars(s, j):
    c = [S.LEMON, S.PINK, S.SKY, S.LILAC, S.MINT, S.PEACH, S.ROSE, S.GOLD, S.CORAL, PURPLE][j - 1]
    d = star(50, 53, 44, 21, round_=6)
    gl = (36, 36, 8, 5, -30)
    if j == 1:
        s.add(blob(s, d, c, SW, gloss=gl, extra=S.face(50, 56, 20)))
    elif j == 2:
        s.add(blob(s, d, c, SW, gloss=gl))
    elif j == 3:
        for k, tc in enumerate((S.PINK, S.LEMON, S.MINT)):
            y = 62 + k * 9
            s.add(el("path", d="M%d %d L%d %d" % (10 + k * 4, y + 14, 46, y - 4), stroke=tc, stroke_width=7,
                     stroke_linecap="round", opacity=0.85))
        s.add(blob(s, star(62, 42, 32, 15, round_=5), c, SW, gloss=(52, 30, 6, 4, -30)))
    elif j == 4:
        s.add(blob(s, d, c, SW, gloss=gl, extra=dots_over(s, d, r=5, step=16)))
    elif j == 5:
        s.add(blob(s, sparkle(50, 50, 44, 0.3), c, SW, gloss=(42, 36, 5, 8, 0)))
        s.add(el("path", d=sparkle(80, 22, 9), fill=S.LEMON, stroke=outline(S.LEMON), stroke_width=1.5))
    elif j == 6:
        s.add(blob(s, d, c, SW, gloss=gl))
        s.add(el("path", d=star(50, 54, 20, 10, round_=3), fill="#FFFFFF", opacity=0.85))
    elif j == 7:
        s.add(blob(s, star(32, 62, 24, 11, round_=4), S.LEMON, SW))
        s.add(blob(s, star(70, 66, 20, 9, round_=3), S.SKY, SW))
        s.add(blob(s, star(52, 34, 28, 13, round_=4), c, SW, gloss=(44, 26, 5, 3, -30)))
    elif j == 8:
        s.add(el("ellipse", cx=50, cy=54, rx=46, ry=14, fill="none", stroke=outline(S.LILAC), stroke_width=9,
                 transform="rotate(-18 50 54)"))
        s.add(el("ellipse", cx=50, cy=54, rx=46, ry=14, fill="none", stroke=S.LILAC, stroke_width=5,
                 transform="rotate(-18 50 54)"))
        s.add(blob(s, star(50, 52, 34, 16, round_=5), c, SW, gloss=(40, 40, 6, 4, -30)))
        s.add(el("path", d="M5 64 A46 14 0 0 0 95 44", fill="none", stroke=S.LILAC, stroke_width=5,
                 transform="rotate(-18 50 54) translate(0 0)", opacity=0.0))
    elif j == 9:
        s.add(blob(s, star(50, 50, 44, 26, n=6, round_=6), c, SW, gloss=gl))
    else:
        half = s.clip(el("rect", x=0, y=0, width=50, height=100))
        s.add(blob(s, d, S.PINK, SW, gloss=gl))
        s.add(el("path", d=d, fill=s.lit(S.SKY), clip_path=half))
        s.add(el("path", d=d, fill="none", stroke=outline(S.LILAC), stroke_width=SW, stroke_linejoin="round"))


# ---- 3 flowers ---------------------------------------------------------------------------------------------

def petals(s, cx, cy, n, dist, rx, ry, color, rot=0, sw=SW):
    parts = []
    for i in range(n):
        a = rot + i * 360.0 / n
        parts.append(el("ellipse", cx=cx, cy=cy - dist, rx=rx, ry=ry,
                        transform="rotate(%s %s %s)" % (fmt(a), fmt(cx), fmt(cy))))
    return _g("".join(parts), fill=s.lit(color), stroke=outline(color), stroke_width=sw)


def centre(s, cx, cy, r, color=S.LEMON):
    return el("circle", cx=cx, cy=cy, r=r, fill=s.lit(color), stroke=outline(color), stroke_width=SW) + el(
        "circle", cx=cx - r * 0.35, cy=cy - r * 0.35, r=r * 0.3, fill="#FFFFFF", opacity=0.8)


def flowers(s, j):
    sh = s.shadow(dy=3, blur=2.5, opacity=0.16)
    if j == 1:
        s.add(_g(petals(s, 50, 50, 5, 24, 17, 22, S.PINK), centre(s, 50, 50, 14), filter=sh))
    elif j == 2:
        s.add(el("path", d="M50 60 Q52 80 50 94", stroke=outline(S.LEAF), stroke_width=8, stroke_linecap="round",
                 fill="none"))
        s.add(el("path", d="M50 60 Q52 80 50 94", stroke=S.LEAF, stroke_width=4, stroke_linecap="round", fill="none"))
        s.add(blob(s, "M50 82 Q64 62 80 66 Q72 84 50 86 Z", S.LEAF, 2.5, shadow=False))
        tulip = "M24 30 L37 42 L50 22 L63 42 L76 30 Q80 66 50 68 Q20 66 24 30 Z"
        s.add(blob(s, rounded_poly([(24, 28), (37, 40), (50, 18), (63, 40), (76, 28), (74, 58), (50, 70), (26, 58)],
                                   7), S.ROSE, SW, gloss=(38, 42, 5, 10, 0)))
        del tulip
    elif j == 3:
        s.add(_g(petals(s, 50, 50, 6, 25, 14, 21, S.SKY), centre(s, 50, 50, 13, S.LEMON), filter=sh))
    elif j == 4:
        s.add(_g(petals(s, 50, 50, 4, 22, 20, 24, S.LILAC, rot=45), centre(s, 50, 50, 13, S.PINK), filter=sh))
    elif j == 5:
        s.add(_g(petals(s, 50, 50, 12, 28, 8, 16, S.LEMON), petals(s, 50, 50, 12, 24, 7, 13, S.GOLD, rot=15),
                 centre(s, 50, 50, 19, "#A87350"), filter=sh))
        s.add(dots_over(s, circle_d(50, 50, 17), "#6B4A3A", r=4, step=9, opacity=0.5))
    elif j == 6:
        parts = []
        for i in range(5):
            a = i * 72
            p = "M50 50 C36 38 34 16 44 10 L50 16 L56 10 C66 16 64 38 50 50 Z"
            parts.append(el("path", d=p, transform="rotate(%d 50 50)" % a))
        s.add(_g(_g("".join(parts), fill=s.lit("#FFB3D6"), stroke=outline(S.PINK), stroke_width=SW,
                    stroke_linejoin="round"), centre(s, 50, 50, 9, S.ROSE), filter=sh))
    elif j == 7:
        s.add(_g(petals(s, 50, 50, 8, 28, 13, 18, S.PEACH), filter=sh))
        s.add(el("circle", cx=50, cy=50, r=22, fill=s.lit(S.LEMON), stroke=outline(S.LEMON), stroke_width=SW))
        s.add(S.face(50, 49, 16))
    elif j == 8:
        s.add(_g(petals(s, 50, 50, 14, 28, 6, 17, "#FFFFFF", sw=2.5), centre(s, 50, 50, 14, S.LEMON), filter=sh))
        s.add(el("g", petals(s, 50, 50, 14, 28, 6, 17, "#FFFFFF", sw=2.5), opacity=0.0))
    elif j == 9:
        s.add(blob(s, circle_d(50, 50, 38), S.CORAL, SW, gloss=(36, 32, 10, 6)))
        for r, a in ((28, 0), (19, 60), (10, 130)):
            s.add(el("path", d="M%s 50 A%s %s 0 1 1 %s %s" % (fmt(50 - r), fmt(r), fmt(r), fmt(50 + r * 0.3),
                                                              fmt(50 + r * 0.95)),
                     fill="none", stroke=outline(S.CORAL), stroke_width=3, stroke_linecap="round",
                     transform="rotate(%d 50 50)" % a))
    else:
        s.add(_g(petals(s, 50, 50, 8, 26, 14, 20, S.LILAC), petals(s, 50, 50, 8, 16, 10, 13, S.PINK, rot=22.5),
                 centre(s, 50, 50, 9, S.LEMON), filter=sh))


# ---- 4 gems ------------------------------------------------------------------------------------------------

def facet_lines(pts_list, color):
    return "".join(el("path", d="M" + " L".join("%s %s" % (fmt(float(x)), fmt(float(y))) for x, y in pts),
                      fill="none", stroke=color, stroke_width=2, stroke_linejoin="round", opacity=0.75)
                   for pts in pts_list)


def gems(s, j):
    c = [S.SKY, S.PINK, S.ROSE, S.MINT, S.LILAC, S.LEMON, S.PEACH, S.CORAL, PURPLE, "#FFFFFF"][j - 1]
    white = "#FFFFFF"
    if j == 1:
        pts = [(18, 38), (32, 20), (68, 20), (82, 38), (50, 86)]
        s.add(blob(s, rounded_poly(pts, 3), c, SW, extra=facet_lines(
            [[(18, 38), (82, 38)], [(32, 20), (40, 38), (50, 86), (60, 38), (68, 20)], [(40, 38), (50, 20), (60, 38)]],
            white)))
    elif j == 2:
        d = circle_d(50, 52, 38)
        oct_ = [(50 + 20 * math.cos(math.radians(a)), 52 + 20 * math.sin(math.radians(a))) for a in range(0, 360, 45)]
        lines = [oct_ + [oct_[0]]] + [[p, (50 + 38 * math.cos(math.radians(a)), 52 + 38 * math.sin(math.radians(a)))]
                                      for p, a in zip(oct_, range(0, 360, 45))]
        s.add(blob(s, d, c, SW, gloss=(36, 36, 9, 5), extra=facet_lines(lines, white)))
    elif j == 3:
        d = heart(50, 52, 82, 76)
        s.add(blob(s, d, c, SW, extra=facet_lines([[(26, 34), (50, 46), (74, 34)], [(50, 46), (50, 86)],
                                                     [(20, 48), (50, 46), (80, 48)]], white)))
    elif j == 4:
        pts = [(30, 16), (70, 16), (86, 32), (86, 72), (70, 88), (30, 88), (14, 72), (14, 32)]
        inner = [(38, 30), (62, 30), (72, 40), (72, 64), (62, 74), (38, 74), (28, 64), (28, 40)]
        s.add(blob(s, rounded_poly(pts, 3), c, SW, extra=facet_lines(
            [inner + [inner[0]]] + [[a, b] for a, b in zip(pts, inner)], white)))
    elif j == 5:
        d = ellipse_d(50, 52, 30, 40)
        s.add(blob(s, d, c, SW, gloss=(40, 32, 7, 10, 0), extra=facet_lines(
            [[(50, 12), (36, 52), (50, 92), (64, 52), (50, 12)], [(20, 52), (80, 52)]], white)))
    elif j == 6:
        d = "M50 10 C62 30 80 46 80 62 A30 30 0 0 1 20 62 C20 46 38 30 50 10 Z"
        s.add(blob(s, d, c, SW, gloss=(38, 56, 6, 10, 0), extra=facet_lines(
            [[(50, 10), (42, 60), (50, 92)], [(50, 10), (58, 60), (50, 92)], [(20, 62), (42, 60), (58, 60), (80, 62)]],
            white)))
    elif j == 7:
        d = star(50, 54, 44, 22, round_=3)
        pts = star_pts(50, 54, 44, 22)
        lines = [[(50, 54), p] for p in pts[::2]]
        s.add(blob(s, d, c, SW, extra=facet_lines(lines, white)))
    elif j == 8:
        pts = [(50, 12), (88, 80), (12, 80)]
        s.add(blob(s, rounded_poly(pts, 6), c, SW, extra=facet_lines(
            [[(50, 12), (50, 58), (88, 80)], [(50, 58), (12, 80)]], white)))
    elif j == 9:
        pts = [(50 + 40 * math.cos(math.radians(a)), 52 + 40 * math.sin(math.radians(a))) for a in range(-90, 270, 60)]
        inner = [(50 + 20 * math.cos(math.radians(a)), 52 + 20 * math.sin(math.radians(a))) for a in range(-90, 270, 60)]
        s.add(blob(s, rounded_poly(pts, 3), c, SW, extra=facet_lines(
            [inner + [inner[0]]] + [[a, b] for a, b in zip(pts, inner)], white)))
    else:
        pearl = s.radial([(0, "#FFFFFF"), (0.6, "#FBEFF6"), (1, "#E9D2E6")], 0.38, 0.35, 0.7)
        s.add(blob(s, circle_d(50, 52, 36), S.LILAC, SW, fill=pearl))
        s.add(el("ellipse", cx=38, cy=38, rx=11, ry=7, fill="#FFFFFF", transform="rotate(-35 38 38)"))
        s.add(el("path", d="M24 68 Q50 86 76 68", fill="none", stroke=S.PINK, stroke_width=4, opacity=0.35,
                 stroke_linecap="round"))
    # every gem twinkles
    s.add(el("path", d=sparkle(80, 20, 9), fill="#FFFFFF", stroke=outline(S.LEMON), stroke_width=1.5))


# ---- 5 bows ------------------------------------------------------------------------------------------------

def bow_shape(s, cx, cy, k, color, pattern=None, knot=None, tails=True):
    loop_l = rounded_poly([(cx, cy), (cx - 40 * k, cy - 26 * k), (cx - 44 * k, cy + 18 * k)], 12 * k)
    loop_r = rounded_poly([(cx, cy), (cx + 40 * k, cy - 26 * k), (cx + 44 * k, cy + 18 * k)], 12 * k)
    out = []
    if tails:
        for sx in (-1, 1):
            t = rounded_poly([(cx, cy), (cx + sx * 10 * k, cy + 8 * k), (cx + sx * 26 * k, cy + 42 * k),
                              (cx + sx * 14 * k, cy + 38 * k), (cx + sx * 6 * k, cy + 44 * k)], 4 * k)
            out.append(blob(s, t, darken(color, 0.05), SW, shadow=False))
    for d in (loop_l, loop_r):
        extra = ""
        if pattern == "dots":
            extra = dots_over(s, d, r=5 * k, step=14 * k)
        elif pattern == "stripes":
            extra = stripes_over(s, d, width=5 * k, step=12 * k)
        out.append(blob(s, d, color, SW, shadow=False, extra=extra))
        # the loop's inner fold
    for sx in (-1, 1):
        out.append(el("path", d="M%s %s Q%s %s %s %s" % tuple(fmt(float(v)) for v in (
            cx + sx * 8 * k, cy - 4 * k, cx + sx * 22 * k, cy - 8 * k, cx + sx * 30 * k, cy + 2 * k)),
            fill="none", stroke=outline(color), stroke_width=2.5, stroke_linecap="round", opacity=0.6))
    kc = knot or lighten(color, 0.2)
    if knot == "heart":
        out.append(blob(s, heart(cx, cy, 24 * k), S.ROSE, SW, shadow=False))
    elif knot == "star":
        out.append(blob(s, star(cx, cy, 15 * k, 7 * k, round_=2 * k), S.LEMON, SW, shadow=False))
    else:
        out.append(blob(s, rrect(cx - 10 * k, cy - 12 * k, 20 * k, 24 * k, 9 * k), kc, SW, shadow=False,
                        gloss=(cx - 3 * k, cy - 6 * k, 3 * k, 3 * k)))
    return _g("".join(out), filter=s.shadow(dy=3, blur=2.5, opacity=0.16))


def bows(s, j):
    if j == 1:
        s.add(bow_shape(s, 50, 46, 1.0, S.ROSE))
    elif j == 2:
        s.add(bow_shape(s, 50, 46, 1.0, S.PINK, "dots"))
    elif j == 3:
        s.add(bow_shape(s, 50, 46, 1.0, S.LILAC, "stripes"))
    elif j == 4:
        s.add(bow_shape(s, 50, 46, 1.0, S.SKY, knot="heart"))
    elif j == 5:
        s.add(bow_shape(s, 50, 40, 0.9, S.MINT))
        for sx in (-1, 1):
            s.add(el("path", d="M50 46 q%d 20 %d 46" % (sx * 8, sx * 24), fill="none", stroke=outline(S.MINT),
                     stroke_width=8, stroke_linecap="round"))
            s.add(el("path", d="M50 46 q%d 20 %d 46" % (sx * 8, sx * 24), fill="none", stroke=S.MINT, stroke_width=4,
                     stroke_linecap="round"))
    elif j == 6:
        s.add(bow_shape(s, 50, 46, 1.0, S.LEMON, "dots", tails=False))
    elif j == 7:
        s.add(bow_shape(s, 50, 60, 0.8, S.PEACH, tails=False))
        s.add(bow_shape(s, 50, 30, 0.55, S.ROSE, tails=False))
    elif j == 8:
        s.add(bow_shape(s, 50, 46, 1.0, S.CORAL, "stripes", knot="heart"))
    elif j == 9:
        s.add(bow_shape(s, 50, 46, 1.0, PURPLE, knot="star"))
    else:
        s.add(bow_shape(s, 50, 46, 1.0, S.PINK, tails=True))
        s.add(el("path", d=sparkle(14, 18, 9), fill=S.LEMON, stroke=outline(S.LEMON), stroke_width=1.5))
        s.add(el("path", d=sparkle(86, 80, 8), fill=S.SKY, stroke=outline(S.SKY), stroke_width=1.5))


# ---- 6 butterflies -----------------------------------------------------------------------------------------

def butterfly(s, c1, c2, deco=None, pointy=False, k=1.0, cx=50, cy=52):
    out = []
    for sx in (-1, 1):
        if pointy:
            up = rounded_poly([(cx, cy - 4), (cx + sx * 44 * k, cy - 38 * k), (cx + sx * 38 * k, cy + 2 * k)], 10 * k)
        else:
            up = ellipse_d(cx + sx * 22 * k, cy - 14 * k, 22 * k, 20 * k)
        low = ellipse_d(cx + sx * 17 * k, cy + 17 * k, 15 * k, 15 * k)
        ex = ""
        if deco == "dots":
            ex = el("circle", cx=cx + sx * 24 * k, cy=cy - 16 * k, r=7 * k, fill="#FFFFFF", opacity=0.85) + el(
                "circle", cx=cx + sx * 18 * k, cy=cy + 18 * k, r=4.5 * k, fill="#FFFFFF", opacity=0.85)
        elif deco == "hearts":
            ex = el("path", d=heart(cx + sx * 23 * k, cy - 14 * k, 18 * k), fill="#FFFFFF", opacity=0.85)
        elif deco == "stripes":
            ex = stripes_over(s, up, width=4 * k, step=10 * k, angle=sx * 30)
        elif deco == "eyes":
            ex = el("circle", cx=cx + sx * 24 * k, cy=cy - 14 * k, r=9 * k, fill=c2, stroke=outline(c2),
                    stroke_width=2) + el("circle", cx=cx + sx * 24 * k, cy=cy - 14 * k, r=3.5 * k, fill="#FFFFFF")
        out.append(blob(s, low, c2, SW, shadow=False))
        out.append(blob(s, up, c1, SW, shadow=False, gloss=(cx + sx * 16 * k, cy - 24 * k, 6 * k, 4 * k),
                        extra=ex))
    body = rrect(cx - 6 * k, cy - 22 * k, 12 * k, 48 * k, 6 * k)
    out.append(blob(s, body, S.COCOA if False else "#8A6A8F", 2.5, shadow=False))
    for sx in (-1, 1):
        out.append(el("path", d="M%s %s q%s -12 %s -18" % tuple(fmt(float(v)) for v in (
            cx + sx * 2, cy - 20 * k, sx * 4 * k, sx * 12 * k)), fill="none", stroke="#8A6A8F", stroke_width=2.5,
            stroke_linecap="round"))
        out.append(el("circle", cx=cx + sx * (2 + 12 * k), cy=cy - 38 * k, r=3.2 * k, fill="#8A6A8F"))
    return _g("".join(out), filter=s.shadow(dy=3, blur=2.5, opacity=0.16))


def butterflies(s, j):
    table = {1: (S.PINK, S.LILAC, "dots", False), 2: (S.SKY, S.MINT, "hearts", False),
             3: (S.LEMON, S.PEACH, "dots", True), 4: (S.LILAC, S.PINK, "stripes", False),
             5: (S.MINT, S.SKY, "eyes", True), 6: (S.ROSE, S.LEMON, None, False), 7: (S.PEACH, S.CORAL, "hearts", True),
             8: (PURPLE, S.SKY, "dots", False), 9: (BLUE, S.LILAC, "stripes", True), 10: (S.CORAL, S.LEMON, "eyes",
                                                                                       False)}
    c1, c2, deco, pointy = table[j]
    s.add(butterfly(s, c1, c2, deco, pointy))


# ---- 7 fruit -----------------------------------------------------------------------------------------------

def leaf(s, x, y, rot, k=1.0):
    d = "M0 0 Q10 -12 22 -4 Q12 8 0 0 Z"
    return blob(s, d, S.LEAF, 2.5, shadow=False,
                transform="translate(%s %s) rotate(%s) scale(%s)" % (fmt(float(x)), fmt(float(y)), fmt(rot), fmt(k)))


def fruit(s, j):
    sh = s.shadow(dy=3, blur=2.5, opacity=0.16)
    if j == 1:      # strawberry
        d = "M50 90 C22 74 14 46 22 32 C30 20 42 24 50 26 C58 24 70 20 78 32 C86 46 78 74 50 90 Z"
        seeds = "".join(el("ellipse", cx=x, cy=y, rx=1.8, ry=2.8, fill=S.LEMON) for x, y in (
            (34, 42), (50, 40), (66, 42), (30, 56), (44, 54), (58, 56), (70, 56), (38, 68), (52, 70), (62, 66),
            (48, 82)))
        s.add(blob(s, d, S.CHERRY, SW, gloss=(34, 36, 6, 9, 20), extra=seeds + S.face(50, 58, 20)))
        s.add(_g(leaf(s, 50, 26, -160, 1.1), leaf(s, 50, 26, -20, 1.1), leaf(s, 50, 24, -90, 0.9), filter=sh))
    elif j == 2:    # cherries
        s.add(el("path", d="M34 60 Q40 30 62 14 M70 62 Q66 36 62 14", fill="none", stroke=outline(S.LEAF),
                 stroke_width=4.5, stroke_linecap="round"))
        s.add(leaf(s, 62, 14, -10, 1.3))
        s.add(blob(s, circle_d(32, 68, 19), S.CHERRY, SW, gloss=(25, 61, 5, 3)))
        s.add(blob(s, circle_d(70, 70, 19), S.ROSE, SW, gloss=(63, 63, 5, 3)))
    elif j == 3:    # apple
        d = "M50 30 C64 18 88 28 86 54 C84 78 66 92 50 86 C34 92 16 78 14 54 C12 28 36 18 50 30 Z"
        s.add(blob(s, d, S.CHERRY, SW, gloss=(30, 40, 8, 5, -30), extra=S.face(50, 60, 22)))
        s.add(el("path", d="M50 30 Q50 18 56 10", fill="none", stroke="#8A6A5A", stroke_width=4.5,
                 stroke_linecap="round"))
        s.add(leaf(s, 54, 18, -20, 1.1))
    elif j == 4:    # orange slice
        s.add(blob(s, circle_d(50, 52, 40), "#FFB347", SW))
        s.add(el("circle", cx=50, cy=52, r=33, fill="#FFF2D6"))
        for a in range(0, 360, 45):
            s.add(el("path", d="M50 52 L%s %s A30 30 0 0 1 %s %s Z" % tuple(fmt(float(v)) for v in (
                50 + 29 * math.cos(math.radians(a + 3)), 52 + 29 * math.sin(math.radians(a + 3)),
                50 + 29 * math.cos(math.radians(a + 42)), 52 + 29 * math.sin(math.radians(a + 42)))),
                fill=s.lit("#FFC766")))
        s.add(el("ellipse", cx=36, cy=36, rx=8, ry=4, fill="#FFFFFF", opacity=0.6, transform="rotate(-35 36 36)"))
    elif j == 5:    # watermelon slice
        d = "M10 36 H90 A40 40 0 0 1 10 36 Z"
        s.add(blob(s, d, S.LEAF, SW))
        s.add(el("path", d="M17 36 H83 A33 33 0 0 1 17 36 Z", fill="#FFFFFF"))
        s.add(el("path", d="M21 36 H79 A29 29 0 0 1 21 36 Z", fill=s.lit(S.CHERRY)))
        for x, y in ((36, 46), (50, 54), (64, 46), (44, 60), (58, 60)):
            s.add(el("ellipse", cx=x, cy=y, rx=2.5, ry=4, fill=S.COCOA))
        s.add(S.face(50, 44, 18, eye=S.COCOA, blush=False))
    elif j == 6:    # lemon
        d = "M12 52 C14 40 30 26 50 26 C70 26 86 40 88 52 C86 64 70 78 50 78 C30 78 14 64 12 52 Z"
        s.add(blob(s, d, S.LEMON, SW, gloss=(34, 38, 10, 5, -15), extra=S.face(50, 52, 22)))
        s.add(leaf(s, 58, 26, -30, 1.0))
    elif j == 7:    # banana
        d = "M16 30 C24 70 60 84 88 64 C92 60 90 56 86 58 C62 70 38 58 28 28 C26 22 14 22 16 30 Z"
        s.add(blob(s, d, S.LEMON, SW, gloss=(40, 60, 8, 4, 30)))
        s.add(el("path", d="M20 24 L24 20", stroke="#8A6A5A", stroke_width=6, stroke_linecap="round"))
    elif j == 8:    # grapes
        for x, y in ((34, 40), (50, 40), (66, 40), (42, 54), (58, 54), (50, 68), (38, 68) if False else (50, 68)):
            s.add(blob(s, circle_d(x, y + 6, 11), S.LILAC, 2.5, gloss=(x - 4, y + 2, 3, 2)))
        s.add(blob(s, circle_d(50, 86, 10), S.LILAC, 2.5, gloss=(46, 82, 3, 2)))
        s.add(leaf(s, 50, 30, -40, 1.3))
        s.add(el("path", d="M50 34 Q50 22 46 16", fill="none", stroke="#8A6A5A", stroke_width=4,
                 stroke_linecap="round"))
    elif j == 9:    # pear
        d = "M50 18 C60 18 62 34 66 44 C78 56 80 86 50 88 C20 86 22 56 34 44 C38 34 40 18 50 18 Z"
        s.add(blob(s, d, "#C8E67A", SW, gloss=(38, 50, 6, 10, 15), extra=S.face(50, 66, 18)))
        s.add(el("path", d="M50 20 Q50 12 54 8", fill="none", stroke="#8A6A5A", stroke_width=4,
                 stroke_linecap="round"))
        s.add(leaf(s, 52, 14, -20, 0.9))
    else:           # peach
        d = "M50 26 C68 14 90 32 86 56 C82 80 64 90 50 88 C36 90 18 80 14 56 C10 32 32 14 50 26 Z"
        s.add(blob(s, d, S.PEACH, SW, fill=s.linear([(0, "#FFE2C8"), (0.6, S.PEACH), (1, "#FF9A8A")], 0, 0, 1, 1),
                   gloss=(32, 40, 8, 5, -30), extra=S.face(50, 60, 22)))
        s.add(el("path", d="M50 28 Q44 52 50 86", fill="none", stroke=outline(S.PEACH), stroke_width=2.5,
                 opacity=0.5))
        s.add(leaf(s, 52, 24, -30, 1.2))


# ---- 8 animals ---------------------------------------------------------------------------------------------

def animal_face(s, fur, ears, cx=50, cy=56, r=32, inner=None, muzzle=None, eyes="dots", nose="#FF7AA8", extra=""):
    out = [ears]
    head = circle_d(cx, cy, r)
    body = extra
    if muzzle:
        body += el("ellipse", cx=cx, cy=cy + r * 0.35, rx=r * 0.45, ry=r * 0.32, fill=muzzle)
    body += S.face(cx, cy, r * 0.62, closed=(eyes == "closed"), mouth="w")
    body += el("ellipse", cx=cx, cy=cy + r * 0.18, rx=r * 0.12, ry=r * 0.08, fill=nose)
    out.append(blob(s, head, fur, SW, shadow=False, gloss=(cx - r * 0.45, cy - r * 0.5, r * 0.2, r * 0.12, -30),
                    extra=body))
    return _g("".join(out), filter=s.shadow(dy=3, blur=2.5, opacity=0.16))


def animals(s, j):
    if j == 1:      # cat
        ears = "".join(blob(s, rounded_poly([(x0, 40), (x1, 12), (x2, 36)], 5), S.PEACH, SW, shadow=False,
                            extra=el("path", d=rounded_poly([(x0 + (x1 - x0) * 0.3, 37), (x1, 20),
                                                             (x2 - (x2 - x1) * 0.3, 36)], 3), fill=S.PINK))
                       for x0, x1, x2 in ((20, 26, 44), (56, 74, 80)))
        whiskers = "".join(el("path", d="M%d %d h%d" % (x, y, dx), stroke=S.COCOA, stroke_width=1.8,
                              stroke_linecap="round", opacity=0.6) for x, y, dx in (
            (14, 62, 14), (14, 68, 14), (72, 62, 14), (72, 68, 14)))
        s.add(animal_face(s, S.PEACH, ears, extra=whiskers))
    elif j == 2:    # bunny
        ears = "".join(blob(s, ellipse_d(x, 24, 9, 22), "#FFFFFF", SW, shadow=False, stroke=outline(S.PINK),
                            extra=el("ellipse", cx=x, cy=26, rx=4.5, ry=15, fill=S.PINK))
                       for x in (38, 62))
        s.add(animal_face(s, "#FFFFFF", ears, cy=60, r=30, extra=""))
    elif j == 3:    # bear
        ears = "".join(blob(s, circle_d(x, 30, 12), "#C9936B", SW, shadow=False,
                            extra=el("circle", cx=x, cy=30, r=6, fill="#F3C9A8")) for x in (24, 76))
        s.add(animal_face(s, "#C9936B", ears, muzzle="#F3C9A8", nose=S.COCOA))
    elif j == 4:    # panda
        ears = "".join(blob(s, circle_d(x, 30, 11), "#5E5A6E", SW, shadow=False) for x in (24, 76))
        patches = el("ellipse", cx=38, cy=54, rx=8, ry=10, fill="#5E5A6E", transform="rotate(30 38 54)") + el(
            "ellipse", cx=62, cy=54, rx=8, ry=10, fill="#5E5A6E", transform="rotate(-30 62 54)")
        head = circle_d(50, 56, 32)
        out = [ears, blob(s, head, "#FFFFFF", SW, shadow=False, stroke=outline(S.LILAC),
                          extra=patches + "".join(
                              el("circle", cx=x, cy=54, r=3, fill="#FFFFFF") for x in (39, 61)) +
                          el("ellipse", cx=50, cy=64, rx=4, ry=3, fill=S.COCOA) +
                          el("path", d="M45 69 Q50 73 55 69", fill="none", stroke=S.COCOA, stroke_width=2,
                             stroke_linecap="round") +
                          el("ellipse", cx=30, cy=68, rx=5, ry=3, fill="#FF7AA8", opacity=0.45) +
                          el("ellipse", cx=70, cy=68, rx=5, ry=3, fill="#FF7AA8", opacity=0.45))]
        s.add(_g("".join(out), filter=s.shadow(dy=3, blur=2.5, opacity=0.16)))
    elif j == 5:    # chick
        tuft = el("path", d="M46 22 Q48 10 52 20 Q56 12 56 24", fill="none", stroke=outline(S.LEMON), stroke_width=3,
                  stroke_linecap="round")
        beak = el("path", d="M44 64 L56 64 L50 72 Z", fill="#FFA24D", stroke=outline("#FFA24D"), stroke_width=2,
                  stroke_linejoin="round")
        head = circle_d(50, 54, 32)
        s.add(_g(tuft, blob(s, head, S.LEMON, SW, shadow=False, gloss=(36, 38, 7, 4, -30),
                            extra=S.face(50, 54, 22, mouth=None) + beak),
                 filter=s.shadow(dy=3, blur=2.5, opacity=0.16)))
    elif j == 6:    # pig
        ears = "".join(blob(s, rounded_poly([(x0, 38), (x1, 18), (x2, 34)], 5), S.PINK, SW, shadow=False)
                       for x0, x1, x2 in ((22, 24, 40), (60, 76, 78)))
        snout = el("ellipse", cx=50, cy=66, rx=12, ry=8, fill=lighten(S.ROSE, 0.3), stroke=outline(S.PINK),
                   stroke_width=2) + el("ellipse", cx=46, cy=66, rx=2, ry=3, fill=outline(S.PINK)) + el(
            "ellipse", cx=54, cy=66, rx=2, ry=3, fill=outline(S.PINK))
        head = circle_d(50, 56, 32)
        s.add(_g(ears, blob(s, head, "#FFB3CF", SW, shadow=False, gloss=(36, 40, 7, 4, -30),
                            extra=S.face(50, 50, 24, mouth=None) + snout),
                 filter=s.shadow(dy=3, blur=2.5, opacity=0.16)))
    elif j == 7:    # frog
        eyes = "".join(blob(s, circle_d(x, 32, 14), S.LEAF, SW, shadow=False,
                            extra=el("circle", cx=x, cy=32, r=9, fill="#FFFFFF") + el("circle", cx=x, cy=33, r=5,
                                                                                        fill=S.COCOA) +
                            el("circle", cx=x - 2, cy=31, r=1.8, fill="#FFFFFF")) for x in (32, 68))
        head = ellipse_d(50, 60, 38, 28)
        mouth = el("path", d="M34 64 Q50 78 66 64", fill="none", stroke=outline(S.LEAF), stroke_width=3,
                   stroke_linecap="round")
        cheeks = el("ellipse", cx=26, cy=66, rx=6, ry=3.5, fill="#FF7AA8", opacity=0.45) + el(
            "ellipse", cx=74, cy=66, rx=6, ry=3.5, fill="#FF7AA8", opacity=0.45)
        s.add(_g(blob(s, head, S.LEAF, SW, shadow=False, gloss=(34, 50, 8, 4, -20), extra=mouth + cheeks), eyes,
                 filter=s.shadow(dy=3, blur=2.5, opacity=0.16)))
    elif j == 8:    # fox
        ears = "".join(blob(s, rounded_poly([(x0, 42), (x1, 10), (x2, 36)], 5), "#FFA565", SW, shadow=False,
                            extra=el("path", d=rounded_poly([(x0 + (x1 - x0) * 0.35, 38), (x1, 20),
                                                             (x2 - (x2 - x1) * 0.35, 36)], 3), fill="#FFF2E4"))
                       for x0, x1, x2 in ((18, 24, 44), (56, 76, 82)))
        cheeks = el("path", d="M20 60 Q34 58 50 80 Q66 58 80 60 Q76 84 50 88 Q24 84 20 60 Z", fill="#FFF6EC")
        s.add(animal_face(s, "#FFA565", ears, nose=S.COCOA, extra=cheeks))
    elif j == 9:    # mouse
        ears = "".join(blob(s, circle_d(x, 30, 17), "#C9C3D9", SW, shadow=False,
                            extra=el("circle", cx=x, cy=30, r=10, fill=S.PINK)) for x in (22, 78))
        s.add(animal_face(s, "#DAD5E8", ears, cy=60, r=28))
    else:           # puppy
        ears = "".join(blob(s, ellipse_d(x, 50, 11, 22), "#B07B58", SW, shadow=False,
                            transform="rotate(%d %d 40)" % (rot, x)) for x, rot in ((20, 20), (80, -20)))
        spot = el("ellipse", cx=62, cy=46, rx=10, ry=9, fill="#E9C29E")
        s.add(animal_face(s, "#F6DDC4", ears, muzzle="#FFF3E6", nose=S.COCOA, extra=spot))


CATEGORIES = {1: hearts, 2: stars, 3: flowers, 4: gems, 5: bows, 6: butterflies, 7: fruit, 8: animals}


def fragment(s, i, j):
    """The drawing of sticker (i, j) as an SVG fragment in a 100 x 100 frame."""
    saved = s.body
    s.body = []
    CATEGORIES[i](s, j)
    out = "".join(s.body)
    s.body = saved
    return out


def sticker(s, i, j):
    k = s.w / 100.0
    frag = fragment(s, i, j)
    # a white sticker rim makes every item read as a sticker and stand out on any nail colour
    rim = s.uid("rim")
    s.defs.append('<filter id="%s" x="-20%%" y="-20%%" width="140%%" height="140%%">'
                  '<feMorphology in="SourceAlpha" operator="dilate" radius="3.5" result="d"/>'
                  '<feGaussianBlur in="d" stdDeviation="0.7" result="b"/>'
                  '<feComponentTransfer in="b" result="a"><feFuncA type="linear" slope="2.5"/></feComponentTransfer>'
                  '<feFlood flood-color="#FFFFFF" result="f"/><feComposite in="f" in2="a" operator="in" result="w"/>'
                  '<feGaussianBlur in="a" stdDeviation="2" result="sb"/><feOffset in="sb" dy="2.5" result="so"/>'
                  '<feComponentTransfer in="so" result="sh"><feFuncA type="linear" slope="0.22"/></feComponentTransfer>'
                  '<feMerge><feMergeNode in="sh"/><feMergeNode in="w"/></feMerge>'
                  '</filter>' % rim)
    inner = '<g transform="translate(50 49) scale(0.8) translate(-50 -50)">%s</g>' % frag
    s.add('<g transform="scale(%s)"><g filter="url(#%s)">%s</g>%s</g>' % (fmt(k), rim, inner, inner))


def list_icon(s, i, j):
    w = s.w
    c = [S.PINK, S.LEMON, S.MINT, S.SKY, S.ROSE, S.LILAC, S.PEACH, S.PEACH][i - 1]
    s.add(el("circle", cx=w / 2, cy=w / 2 - 1, r=w / 2 - 3, fill=s.lit(lighten(c, 0.6)), stroke=outline(c),
             stroke_width=2, filter=s.shadow(dy=2, blur=1.5, opacity=0.15)))
    k = (w - 8) / 100.0
    s.add('<g transform="translate(4 3) scale(%s)">%s</g>' % (fmt(k), fragment(s, i, j)))


CARD_COLORS = [S.PINK, S.LEMON, S.MINT, S.SKY, S.ROSE, S.LILAC, S.PEACH, S.MINT]


def category_button(s, i):
    w, h = s.w, s.h
    ui.tile_card(s, CARD_COLORS[i - 1])
    picks = {1: (2, 1, 4), 2: (4, 1, 2), 3: (3, 1, 4), 4: (2, 1, 3), 5: (2, 1, 4), 6: (2, 1, 8), 7: (3, 1, 2),
             8: (3, 1, 2)}[i]
    for (x, y, k), j in zip(((w * 0.24, h * 0.47, 0.62), (w * 0.5, h * 0.44, 0.86), (w * 0.76, h * 0.47, 0.62)),
                            picks):
        s.add('<g transform="translate(%s %s) scale(%s) translate(-50 -50)">%s</g>' % (
            fmt(float(x)), fmt(float(y)), fmt(k), fragment(s, i, j)))


ITEMS = [
    (r"main_item_([1-8])_(\d+)\.png", lambda s, i, j: sticker(s, i, j)),
    (r"sub_penal_item_([1-8])_(\d+)\.png", lambda s, i, j: list_icon(s, i, j)),
    (r"PlayArea_4_penal_item_([1-8])\.png", lambda s, i: category_button(s, i)),
]
