"""The four hands, the nail in its five trimming stages, the white paintable nail, its finish textures and
the level-selection cards.

Geometry shared with the play areas: the hand image is drawn with its bottom centre at (352, 129) and the
nail with its bottom centre at (347, 406), both in the 768 x 1024 design space with y up. The nail
images are 190 wide; the trimmed nail is 434 tall, so its top lies at y 840, just under the fingertip
(y 859, 10 rows below the top of the 740-tall hand image).
"""
import math
import random

from . import svg as S
from .svg import el, fmt, blob, rrect, heart, star, sparkle, lighten, darken, outline, mix, circle_d, ellipse_d

SKINS = {1: "#FFDCC8", 2: "#F0B98E", 3: "#C98B5E", 4: "#8A5638"}
# per design: (sleeve colour, accent colour, ring kind)
STYLES = {1: (S.PINK, S.ROSE, "heart"), 2: (S.LILAC, S.SKY, "star"), 3: (S.MINT, S.LEMON, "flower"),
          4: (S.LEMON, S.ROSE, "gem")}

NAIL_W = 190
PLATE = 394      # height of the attached (pink) part of the nail plate above its base
TRIMMED = 434    # height of the trimmed nail image


def nail_outline(w, h, inset=0.0):
    """The nail silhouette in an image w x h (origin top left): rounded base at the bottom, rounded tip at the top."""
    x0, x1 = 12 + inset, w - 12 - inset
    top = 3 + inset
    bottom = h - 4 - inset
    tip = 66 - inset * 0.5          # height of the rounded tip
    base = 48 - inset * 0.5         # height of the rounded base
    mid = (x0 + x1) / 2
    k = 0.5523
    hw = (x1 - x0) / 2
    d = ("M%s %s " % (fmt(x0), fmt(bottom - base)) +
         "V%s " % fmt(top + tip) +
         "C%s %s %s %s %s %s " % (fmt(x0), fmt(top + tip * (1 - k)), fmt(mid - hw * k), fmt(top), fmt(mid), fmt(top)) +
         "C%s %s %s %s %s %s " % (fmt(mid + hw * k), fmt(top), fmt(x1), fmt(top + tip * (1 - k)), fmt(x1),
                                  fmt(top + tip)) +
         "V%s " % fmt(bottom - base) +
         "C%s %s %s %s %s %s " % (fmt(x1), fmt(bottom - base * (1 - k)), fmt(mid + hw * k), fmt(bottom), fmt(mid),
                                  fmt(bottom)) +
         "C%s %s %s %s %s %s Z" % (fmt(mid - hw * k), fmt(bottom), fmt(x0), fmt(bottom - base * (1 - k)), fmt(x0),
                                   fmt(bottom - base)))
    return d


def natural_nail(s, stage):
    """PL1_Nail_<stage>: the natural nail, pink where it is attached and creamy white where it has grown out."""
    w, h = s.w, s.h
    d = nail_outline(w, h)
    edge_y = h - PLATE           # where the free edge begins
    plate_clip = s.clip(el("rect", x=0, y=edge_y, width=w, height=h))
    free_clip = s.clip(el("rect", x=0, y=0, width=w, height=edge_y + 1))
    shape_clip = s.clip(el("path", d=d))
    pink = "#FFC7D8"
    cream = "#FFF7EA"
    g = []
    g.append(el("path", d=d, fill=s.linear([(0, lighten(pink, 0.5)), (0.5, pink), (1, darken(pink, 0.05))],
                                           0, 0, 1, 0.3)))
    g.append('<g clip-path="%s"><g clip-path="%s">%s</g></g>' % (shape_clip, free_clip, el(
        "rect", x=0, y=0, width=w, height=edge_y + 1, fill=s.linear([(0, "#FFFFFF"), (1, cream)], 0, 0, 1, 1))))
    # the smile line between plate and free edge
    g.append('<g clip-path="%s">%s</g>' % (shape_clip, el(
        "path", d="M0 %s Q%s %s %s %s" % (fmt(edge_y + 12), fmt(w / 2), fmt(edge_y - 14), fmt(w), fmt(edge_y + 12)),
        fill="none", stroke="#F3B5C8", stroke_width=5, stroke_linecap="round")))
    # the half-moon at the base
    g.append('<g clip-path="%s">%s</g>' % (shape_clip, el(
        "ellipse", cx=w / 2, cy=h - 10, rx=w * 0.32, ry=56, fill="#FFFFFF", opacity=0.5)))
    # grown-out tips are a little uneven: a few soft ridges on the free edge
    if stage > 1:
        rnd = random.Random(stage)
        for i in range(stage + 1):
            y = 20 + rnd.uniform(0, max(10, edge_y - 40))
            g.append('<g clip-path="%s">%s</g>' % (shape_clip, el(
                "path", d="M20 %s Q%s %s %s %s" % (fmt(y), fmt(w / 2), fmt(y - 10), fmt(w - 20), fmt(y + 4)),
                fill="none", stroke="#F1E2D6", stroke_width=3, opacity=0.8, stroke_linecap="round")))
    # gloss streak
    g.append('<g clip-path="%s">%s%s</g>' % (shape_clip, el(
        "rect", x=38, y=max(24, edge_y - 40), width=20, height=min(250, h - 120 - max(24, edge_y - 40)), rx=10,
        fill="#FFFFFF", opacity=0.55), el("circle", cx=48, cy=max(24, edge_y - 40) - 18, r=7, fill="#FFFFFF",
                                          opacity=0.6)))
    g.append(el("path", d=d, fill="none", stroke="#E79AB3", stroke_width=3.5, stroke_linejoin="round"))
    s.add('<g filter="%s">%s</g>' % (s.shadow(dy=3, blur=3, opacity=0.14), "".join(g)))


def white_nail(s):
    """PL2_Nail: white with grey shading only, so that a tint gives its colour and a darker outline."""
    w, h = s.w, s.h
    d = nail_outline(w, h)
    shape_clip = s.clip(el("path", d=d))
    g = [el("path", d=d, fill=s.linear([(0, "#FFFFFF"), (0.55, "#F7F7F7"), (1, "#E6E6E6")], 0, 0, 1, 0.35))]
    g.append('<g clip-path="%s">%s</g>' % (shape_clip, el(
        "ellipse", cx=w / 2, cy=h - 10, rx=w * 0.32, ry=56, fill="#FFFFFF", opacity=0.6)))
    g.append(el("path", d=d, fill="none", stroke="#A6A6A6", stroke_width=3.5, stroke_linejoin="round"))
    s.add('<g filter="%s">%s</g>' % (s.shadow(dy=3, blur=3, opacity=0.14), "".join(g)))


def highlight(s):
    """PL2_hilight_part: the shine that sits on the painted nail."""
    w, h = s.w, s.h
    d = nail_outline(w, h)
    clip = s.clip(el("path", d=nail_outline(w, h, 6)))
    g = s.linear([(0, "#FFFFFF", 0.85), (1, "#FFFFFF", 0.15)], 0, 0, 0, 1)
    s.add('<g clip-path="%s">%s%s%s</g>' % (
        clip, el("rect", x=34, y=46, width=22, height=250, rx=11, fill=g),
        el("circle", cx=45, cy=28 + 6, r=8, fill="#FFFFFF", opacity=0.8),
        el("path", d="M%s %s Q%s %s %s %s" % (fmt(w - 40), fmt(h - 120), fmt(w - 28), fmt(h - 70), fmt(w - 52),
                                             fmt(h - 34)),
           fill="none", stroke="#FFFFFF", stroke_width=7, stroke_linecap="round", opacity=0.45)))
    s.add(el("path", d=sparkle(w - 52, 64, 13), fill="#FFFFFF", opacity=0.9))
    del d


def texture_body(s, n, w, h, d, motif=1.0):
    """The finish pattern n (1..8), clipped to the nail path d, as an SVG fragment (white and soft plum only).

    motif scales the size of the repeated motifs (dots, hearts, stars, stripes, glitter)."""
    clip = s.clip(el("path", d=d))
    rnd = random.Random(100 + n)
    out = []
    if n == 1:      # gloss: a broad sheen and a bright streak
        sheen = s.linear([(0, "#FFFFFF", 0.75), (0.45, "#FFFFFF", 0.2), (1, "#FFFFFF", 0)], 0, 0, 1, 0)
        out.append(el("rect", x=0, y=0, width=w * 0.55, height=h, fill=sheen))
        out.append(el("rect", x=w * 0.66, y=h * 0.16, width=w * 0.07, height=h * 0.42, rx=w * 0.035, fill="#FFFFFF",
                      opacity=0.55))
        out.append(el("path", d=sparkle(w * 0.7, h * 0.1, w * 0.08), fill="#FFFFFF", opacity=0.95))
    elif n == 2:    # glitter
        for i in range(int(w * h / 260 / motif / motif)):
            x, y = rnd.uniform(0, w), rnd.uniform(0, h)
            r = rnd.choice((1.4, 1.8, 2.4, 3.2))
            c = rnd.choice(("#FFFFFF", "#FFFFFF", "#FFF3B0", "#FFE0F0"))
            out.append(el("circle", cx=x, cy=y, r=r * w / 190.0 * motif, fill=c, opacity=rnd.uniform(0.6, 1.0)))
        for i in range(int(h / 60) + 2):
            x, y = rnd.uniform(w * 0.15, w * 0.85), rnd.uniform(h * 0.05, h * 0.95)
            out.append(el("path", d=sparkle(x, y, rnd.uniform(7, 12) * w / 190.0), fill="#FFFFFF", opacity=0.95))
    elif n == 3:    # stripes
        k = w / 190.0 * motif
        pat = s.pattern(42 * k, 42 * k, el("rect", x=0, y=0, width=18 * k, height=42 * k, fill="#FFFFFF"),
                        transform="rotate(35)")
        out.append(el("rect", x=0, y=0, width=w, height=h, fill=pat, opacity=0.6))
    elif n == 4:    # polka dots
        k = w / 190.0 * motif
        pat = s.pattern(48 * k, 48 * k, el("circle", cx=12 * k, cy=12 * k, r=10 * k, fill="#FFFFFF") +
                        el("circle", cx=36 * k, cy=36 * k, r=10 * k, fill="#FFFFFF"))
        out.append(el("rect", x=0, y=0, width=w, height=h, fill=pat, opacity=0.85))
    elif n == 5:    # hearts
        k = w / 190.0 * motif
        cell = el("path", d=heart(15 * k, 15 * k, 22 * k), fill="#FFFFFF") + el(
            "path", d=heart(45 * k, 45 * k, 16 * k), fill="#FFFFFF", opacity=0.7)
        pat = s.pattern(60 * k, 60 * k, cell)
        out.append(el("rect", x=0, y=0, width=w, height=h, fill=pat, opacity=0.85))
    elif n == 6:    # stars
        k = w / 190.0 * motif
        cell = el("path", d=star(16 * k, 16 * k, 13 * k, 6 * k, round_=2 * k), fill="#FFFFFF") + el(
            "path", d=sparkle(48 * k, 48 * k, 9 * k), fill="#FFFFFF", opacity=0.8)
        pat = s.pattern(64 * k, 64 * k, cell)
        out.append(el("rect", x=0, y=0, width=w, height=h, fill=pat, opacity=0.9))
    elif n == 7:    # marble swirls
        for i in range(7):
            y = h * (i + 0.5) / 7.0
            a = rnd.uniform(0.2, 0.5) * w
            d2 = "M%s %s C%s %s %s %s %s %s S%s %s %s %s" % tuple(fmt(float(v)) for v in (
                -10, y, w * 0.3, y - a, w * 0.45, y + a, w * 0.7, y - a * 0.3, w * 0.95, y + a, w + 10, y - a * 0.5))
            out.append(el("path", d=d2, fill="none", stroke="#FFFFFF", stroke_width=rnd.uniform(5, 12) * w / 190.0,
                          opacity=0.55, stroke_linecap="round"))
            out.append(el("path", d=d2, fill="none", stroke="#7A2E55", stroke_width=1.6 * w / 190.0, opacity=0.2,
                          transform="translate(0 %s)" % fmt(7 * w / 190.0)))
    elif n == 8:    # ombre: white at the tip fading towards the base
        g = s.linear([(0, "#FFFFFF", 0.9), (0.45, "#FFFFFF", 0.35), (1, "#FFFFFF", 0)], 0, 0, 0, 1)
        out.append(el("rect", x=0, y=0, width=w, height=h, fill=g))
    return '<g clip-path="%s">%s</g>' % (clip, "".join(out))


def texture(s, n):
    w, h = s.w, s.h
    s.add(texture_body(s, n, w, h, nail_outline(w, h, 2.5)))


# ---- fingers -------------------------------------------------------------------------------------------

def finger_path(w, h, top=8):
    """The finger: a long rounded column, a little wider at its base."""
    l, r = 24.0, w - 24.0
    cx = (l + r) / 2
    tip = 118.0
    k = 0.5523
    hw = (r - l) / 2
    return ("M%s %s V%s " % (fmt(l - 10), fmt(h), fmt(top + tip)) +
            "C%s %s %s %s %s %s " % (fmt(l), fmt(top + tip * (1 - k)), fmt(cx - hw * k), fmt(top), fmt(cx), fmt(top)) +
            "C%s %s %s %s %s %s " % (fmt(cx + hw * k), fmt(top), fmt(r), fmt(top + tip * (1 - k)), fmt(r),
                                     fmt(top + tip)) +
            "V%s Z" % fmt(h))


def ring(s, kind, cx, y, width, color, accent):
    band = rrect(cx - width / 2, y - 15, width, 30, 15)
    out = blob(s, band, color, sw=3, shadow=s.shadow(dy=3, blur=2, opacity=0.2),
               gloss=(cx - width * 0.25, y - 8, width * 0.18, 4, 0))
    gy = y - 4
    if kind == "heart":
        out += blob(s, heart(cx, gy, 52), accent, sw=3, gloss=(cx - 10, gy - 10, 7, 4))
    elif kind == "star":
        out += blob(s, star(cx, gy, 30, 14, round_=4), accent, sw=3, gloss=(cx - 6, gy - 10, 5, 3))
    elif kind == "flower":
        petals = "".join(el("circle", cx=cx + 16 * math.cos(math.radians(a)), cy=gy + 16 * math.sin(math.radians(a)),
                            r=12) for a in range(-90, 270, 72))
        out += el("g", petals, fill=s.lit(accent), stroke=outline(accent), stroke_width=2.5,
                  filter=s.shadow(dy=2, blur=2, opacity=0.2))
        out += el("circle", cx=cx, cy=gy, r=9, fill=S.PEACH, stroke=outline(S.PEACH), stroke_width=2.5)
    else:
        gem = S.rounded_poly([(cx - 22, gy - 8), (cx - 12, gy - 20), (cx + 12, gy - 20), (cx + 22, gy - 8),
                              (cx, gy + 20)], 3)
        out += blob(s, gem, S.SKY, sw=3, gloss=(cx - 8, gy - 12, 6, 3))
        out += el("path", d="M%s %s L%s %s L%s %s" % tuple(fmt(float(v)) for v in (
            cx - 22, gy - 8, cx, gy + 20, cx + 22, gy - 8)), fill="none", stroke="#FFFFFF", stroke_width=2,
                  opacity=0.6)
    return out


def sleeve(s, kind, x0, x1, y, h, color, accent):
    """A sleeve cuff across x0..x1 from y down by h, its top edge frilled or plain by design."""
    out = []
    body = rrect(x0, y, x1 - x0, h + 40, 26)
    out.append(blob(s, body, color, sw=3.5, shadow=s.shadow(dy=-3, blur=3, opacity=0.15)))
    if kind == "heart":      # frilly cuff
        n = int((x1 - x0) / 36)
        for i in range(n + 1):
            x = x0 + i * (x1 - x0) / n
            out.append(el("circle", cx=x, cy=y + 4, r=20, fill=lighten(color, 0.45), stroke=outline(color),
                          stroke_width=2.5))
        out.append(el("path", d=heart((x0 + x1) / 2, y + h * 0.55, 36), fill=accent, stroke=outline(accent),
                      stroke_width=2.5))
    elif kind == "star":     # band with a bow
        out.append(el("rect", x=x0, y=y + 14, width=x1 - x0, height=18, fill=lighten(color, 0.5)))
        cx = (x0 + x1) / 2
        out.append(blob(s, S.rounded_poly([(cx, y + 22), (cx - 44, y + 2), (cx - 44, y + 44)], 8), accent, sw=2.5,
                        shadow=False))
        out.append(blob(s, S.rounded_poly([(cx, y + 22), (cx + 44, y + 2), (cx + 44, y + 44)], 8), accent, sw=2.5,
                        shadow=False))
        out.append(el("circle", cx=cx, cy=y + 22, r=10, fill=lighten(accent, 0.2), stroke=outline(accent),
                      stroke_width=2.5))
    elif kind == "flower":   # dotted cuff
        pat = s.pattern(28, 28, el("circle", cx=7, cy=7, r=5, fill="#FFFFFF") + el("circle", cx=21, cy=21, r=5,
                                                                                   fill=accent))
        out.append(el("path", d=body, fill=pat, opacity=0.6))
        out.append(el("rect", x=x0, y=y, width=x1 - x0, height=12, rx=6, fill=lighten(color, 0.5)))
    else:                    # striped cuff with stars
        pat = s.pattern(30, 30, el("rect", x=0, y=0, width=14, height=30, fill="#FFFFFF"))
        out.append(el("path", d=body, fill=pat, opacity=0.35))
        for i in range(3):
            out.append(el("path", d=star(x0 + (x1 - x0) * (i + 1) / 4.0, y + h * 0.5, 13), fill=accent,
                          stroke=outline(accent), stroke_width=2))
    return "".join(out)


def finger(s, n):
    w, h = s.w, s.h
    skin = SKINS[n]
    sleeve_c, accent, kind = STYLES[n]
    d = finger_path(w, h)
    clip = s.clip(el("path", d=d))
    g = [el("path", d=d, fill=s.linear([(0, lighten(skin, 0.3)), (0.45, skin), (1, darken(skin, 0.1))], 0, 0, 1, 0))]
    # soft shading on the right side and a light stripe on the left
    g.append('<g clip-path="%s">%s%s</g>' % (
        clip, el("rect", x=w - 70, y=0, width=60, height=h, fill=darken(skin, 0.12), opacity=0.35,
                 filter=s.blur(12)),
        el("rect", x=40, y=60, width=26, height=h - 120, rx=13, fill="#FFFFFF", opacity=0.22, filter=s.blur(6))))
    # the nail bed under the nail (its base 277 rows above the image bottom) and the skin fold at the base
    g.append(el("path", d=nail_outline(190, TRIMMED, -5), fill=mix(skin, "#FF9AB8", 0.35), opacity=0.55,
                transform="translate(%s %s)" % (fmt(135 - 95), fmt(float(h - 277 - TRIMMED)))))
    g.append(el("path", d="M70 475 Q135 512 200 475", fill="none", stroke=outline(skin), stroke_width=4,
                stroke_linecap="round", opacity=0.55))
    # knuckle creases
    for y in (520, 540):
        g.append(el("path", d="M%s %s Q140 %s %s %s" % (fmt(92.0), fmt(y), fmt(y + 12), fmt(190.0), fmt(y)),
                    fill="none", stroke=outline(skin), stroke_width=3.5, stroke_linecap="round", opacity=0.45))
    g.append(el("path", d=d, fill="none", stroke=outline(skin), stroke_width=4, stroke_linejoin="round"))
    s.add('<g filter="%s">%s</g>' % (s.shadow(dy=4, blur=4, opacity=0.16), "".join(g)))
    # a ring just above the tray (the tray covers the hand below y 619 of this image)
    s.add(ring(s, kind, 140, 588, 236, lighten(accent, 0.35) if n != 4 else S.GOLD, accent if n != 4 else S.SKY))
    # the sleeve, behind the tray
    s.add(sleeve(s, kind, 0, w, 650, 90, sleeve_c, accent))


# ---- level selection cards -----------------------------------------------------------------------------

def small_hand(s, n, cx, bottom, k):
    """A whole hand pointing up, as on the level cards: sleeve, palm, curled fingers, thumb and the index finger.

    Index finger, palm and thumb are one silhouette: their outlines are drawn first, all together, and
    their fills over them with one gradient across the whole hand, so no seam or band shows where the
    parts meet; creases say where the thumb and the knuckle bend."""
    skin = SKINS[n]
    sleeve_c, accent, kind = STYLES[n]
    ol = outline(skin)

    def X(v):
        return cx + v * k

    def Y(v):
        return bottom - v * k
    lit = s.linear([(0, lighten(skin, 0.3)), (0.5, skin), (1, darken(skin, 0.08))],
                   X(-95), Y(330), X(70), Y(60), user=True)
    index = rrect(X(-58), Y(330), 50 * k, 215 * k, 25 * k)
    palm = rrect(X(-62), Y(192), 124 * k, 132 * k, 40 * k)
    # the thumb: a rounded capsule from low in the palm, up and out to the left
    tx0, ty0, tx1, ty1, tr = -38.0, 96.0, -80.0, 158.0, 17.0
    ang = math.atan2(ty1 - ty0, tx1 - tx0)
    nx, ny = -math.sin(ang) * tr, math.cos(ang) * tr
    thumb = ("M%s %s L%s %s A%s %s 0 0 1 %s %s L%s %s A%s %s 0 0 1 %s %s Z" % tuple(fmt(float(v)) for v in (
        X(tx0 + nx), Y(ty0 + ny), X(tx1 + nx), Y(ty1 + ny), tr * k, tr * k, X(tx1 - nx), Y(ty1 - ny),
        X(tx0 - nx), Y(ty0 - ny), tr * k, tr * k, X(tx0 + nx), Y(ty0 + ny))))
    parts = (index, palm, thumb)
    out = []
    out.append("".join(el("path", d=d, fill=ol, stroke=ol, stroke_width=6, stroke_linejoin="round")
                       for d in parts))
    out.append("".join(el("path", d=d, fill=lit) for d in parts))
    # soft shading down the right of the hand, a light stripe on the index finger
    shade = s.clip("".join(el("path", d=d) for d in parts))
    out.append('<g clip-path="%s">%s%s</g>' % (
        shade, el("rect", x=X(30), y=Y(200), width=40 * k, height=150 * k, fill=darken(skin, 0.12), opacity=0.3,
                  filter=s.blur(8 * k)),
        el("rect", x=X(-50), y=Y(300), width=10 * k, height=130 * k, rx=5 * k, fill="#FFFFFF", opacity=0.25,
           filter=s.blur(3 * k))))
    # where the thumb folds against the palm, and the knuckle of the index finger
    out.append(el("path", d="M%s %s Q%s %s %s %s" % tuple(fmt(float(v)) for v in (
        X(-46), Y(146), X(-34), Y(124), X(-36), Y(100))), fill="none", stroke=ol, stroke_width=2.5,
        stroke_linecap="round", opacity=0.5))
    for dy in (0, 9):
        out.append(el("path", d="M%s %s Q%s %s %s %s" % tuple(fmt(float(v)) for v in (
            X(-47), Y(236 - dy), X(-33), Y(232 - dy), X(-19), Y(236 - dy))), fill="none", stroke=ol,
            stroke_width=2, stroke_linecap="round", opacity=0.4))
    # curled fingers: three bumps on the right of the index finger, in front of the palm
    out.append("".join(el("path", d=rrect(X(-8 + i * 22), Y(206 - i * 6), 30 * k, 56 * k, 15 * k), fill=lit,
                          stroke=ol, stroke_width=3) for i in range(3)))
    # the nail on the index finger
    nail = rrect(X(-50), Y(326), 34 * k, 62 * k, 16 * k)
    out.append(blob(s, nail, "#FFC7D8", sw=2.5, shadow=False, gloss=(X(-40), Y(310), 4 * k, 12 * k, 0)))
    # sleeve
    out.append(sleeve(s, kind, X(-80), X(80), Y(70), 70 * k, sleeve_c, accent))
    return el("g", "".join(out), filter=s.shadow(dy=4, blur=3, opacity=0.15))


CARD_COLORS = {1: S.PINK, 2: S.LILAC, 3: S.MINT, 4: S.SKY}


def level_card(s, n):
    w, h = s.w, s.h
    c = CARD_COLORS[n]
    d = rrect(8, 6, w - 16, h - 18, 34)
    s.add(blob(s, d, c, sw=5, shadow=s.shadow(dy=6, blur=5, opacity=0.2)))
    inner = rrect(24, 22, w - 48, h - 50, 24)
    kinds = {1: "hearts", 2: "stars", 3: "dots", 4: "stars"}
    cell = {"hearts": el("path", d=heart(12, 12, 12), fill=lighten(c, 0.4)),
            "stars": el("path", d=star(12, 12, 8), fill=lighten(c, 0.4)),
            "dots": el("circle", cx=12, cy=12, r=5, fill=lighten(c, 0.4))}[kinds[n]]
    pat = s.pattern(36, 36, cell)
    s.add(el("path", d=inner, fill=lighten(c, 0.82)))
    s.add(el("path", d=inner, fill=pat, opacity=0.8))
    # a soft spotlight behind the hand
    s.add(el("ellipse", cx=w / 2, cy=h * 0.45, rx=110, ry=130, fill="#FFFFFF", opacity=0.6))
    clip = s.clip(el("path", d=inner))
    s.add('<g clip-path="%s">%s</g>' % (clip, small_hand(s, n, w / 2 + 14, h - 28, 0.98)))
    s.add(el("path", d=inner, fill="none", stroke=outline(c), stroke_width=3, opacity=0.5))
    # the card's sparkle and gloss
    s.add(el("path", d=sparkle(w - 56, 62, 18), fill=S.LEMON, stroke=outline(S.LEMON), stroke_width=2))
    s.add(el("path", d=sparkle(w - 82, 96, 9), fill="#FFFFFF", stroke=outline(S.LEMON), stroke_width=1.5))
    s.add(el("ellipse", cx=90, cy=24, rx=52, ry=8, fill="#FFFFFF", opacity=0.5))


ITEMS = [
    (r"PL_finger_([1-4])\.png", lambda s, n: finger(s, n)),
    (r"PL1_Nail_([1-5])\.png", lambda s, n: natural_nail(s, n)),
    (r"PL2_Nail\.png", lambda s: white_nail(s)),
    (r"PL2_Texture_([1-8])\.png", lambda s, n: texture(s, n)),
    (r"PL2_hilight_part\.png", lambda s: highlight(s)),
    (r"LevelScreen_([1-4])\.png", lambda s, n: level_card(s, n)),
]


def texture_button(s, n):
    """PL2_MainPanel_<n>: three little painted nails wearing finish n on a card."""
    from . import ui
    w, h = s.w, s.h
    ui.tile_card(s, [S.LILAC, S.PINK, S.SKY, S.MINT, S.PEACH, S.LEMON, S.LILAC, S.ROSE][n - 1])
    colors = [S.PINK, S.LILAC, S.SKY]
    for k, (x, rot, sc) in enumerate(((w * 0.27, -14, 0.19), (w * 0.5, 0, 0.215), (w * 0.73, 14, 0.19))):
        d = nail_outline(NAIL_W, TRIMMED)
        c = colors[k]
        body = el("path", d=d, fill=s.linear([(0, lighten(c, 0.45)), (0.5, c), (1, darken(c, 0.08))], 0, 0, 1, 0.35),
                  stroke=outline(c), stroke_width=10)
        body += texture_body(s, n, NAIL_W, TRIMMED, nail_outline(NAIL_W, TRIMMED, 6), motif=2.0)
        body += el("rect", x=36, y=50, width=24, height=200, rx=12, fill="#FFFFFF", opacity=0.45)
        s.add('<g transform="translate(%s %s) rotate(%d) scale(%s) translate(%s %s)" filter="%s">%s</g>' % (
            fmt(float(x)), fmt(float(h * 0.45)), rot, fmt(sc), fmt(-NAIL_W / 2.0), fmt(-TRIMMED / 2.0),
            s.shadow(dy=12, blur=10, opacity=0.16), body))


ITEMS.append((r"PL2_MainPanel_([1-8])\.png", lambda s, n: texture_button(s, n)))
