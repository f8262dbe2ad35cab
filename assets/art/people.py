"""The title screen's friendly character, showing off her painted nails (two frames).

The picture is 420 x 700 and is drawn with its bottom-left corner at the origin of the screen, so she
stands at the left and leaves the right side to the buttons.
"""
import math

from . import svg as S
from .svg import el, fmt, blob, rrect, heart, star, sparkle, lighten, darken, outline, circle_d, ellipse_d

SKIN = "#FFD6BF"
HAIR = "#9A6048"
DRESS = S.PINK
NAILS = [S.ROSE, S.LILAC, S.SKY, S.MINT, S.LEMON]


def hand_up(s, cx, cy, rot, k=1.0):
    """An open hand, palm to the viewer, fingers up, each nail painted a different colour."""
    skin_lit = s.lit(SKIN)
    ol = outline(SKIN)
    out = []
    angles = [-16, -5, 6, 17]
    lengths = [58, 68, 64, 52]
    for i, (a, ln) in enumerate(zip(angles, lengths)):
        t = "rotate(%s %s %s)" % (fmt(float(a)), fmt(float(cx)), fmt(float(cy)))
        x = cx - 11 * k + (i - 1.5) * 15 * k
        y = cy - ln * k
        finger = rrect(x, y, 22 * k, ln * k + 20, 11 * k)
        nail = rrect(x + 4 * k, y + 4 * k, 14 * k, 20 * k, 7 * k)
        out.append(el("g", el("path", d=finger, fill=skin_lit, stroke=ol, stroke_width=3) +
                      blob(s, nail, NAILS[i + 1], 2.2, shadow=False, gloss=(x + 9 * k, y + 10 * k, 2.5, 5, 0)),
                      transform=t))
    palm = rrect(cx - 34 * k, cy - 12 * k, 68 * k, 62 * k, 26 * k)
    out.append(el("path", d=palm, fill=skin_lit, stroke=ol, stroke_width=3))
    # the thumb, out to the side, with its nail
    th = "rotate(-52 %s %s)" % (fmt(cx - 26 * k), fmt(cy + 20 * k))
    tx, ty = cx - 37 * k, cy - 26 * k
    out.append(el("g", el("path", d=rrect(tx, ty, 22 * k, 54 * k, 11 * k), fill=skin_lit, stroke=ol, stroke_width=3) +
                  blob(s, rrect(tx + 4 * k, ty + 4 * k, 14 * k, 18 * k, 7 * k), NAILS[0], 2.2, shadow=False), transform=th))
    out.append(el("rect", x=cx - 30 * k, y=cy - 8 * k, width=60 * k, height=14 * k, fill=SKIN))
    return el("g", "".join(out), transform="rotate(%s %s %s)" % (fmt(float(rot)), fmt(float(cx)), fmt(float(cy + 40))))


def model(s, frame):
    w, h = s.w, s.h
    wink = frame == 2
    sh = s.shadow(dy=6, blur=6, opacity=0.14)
    # hair behind: two puffy bunches
    back = "".join(el("circle", cx=x, cy=y, r=r) for x, y, r in (
        (190, 290, 150), (80, 360, 70), (300, 360, 70), (70, 440, 55), (310, 440, 55)))
    s.add(el("g", back, fill=s.lit(HAIR), stroke=outline(HAIR), stroke_width=4, filter=sh))
    # body: a dress with a white collar
    dress = "M40 700 C40 560 90 470 190 466 C290 470 340 560 340 700 Z"
    dots = S.pattern_bg
    s.add(blob(s, dress, DRESS, sw=4, shadow=sh, gloss=(120, 540, 40, 16, -20)))
    pat = s.pattern(40, 40, el("path", d=heart(10, 10, 10), fill="#FFFFFF") + el("circle", cx=30, cy=30, r=3,
                                                                               fill="#FFFFFF"))
    s.add(el("path", d=dress, fill=pat, opacity=0.55))
    del dots
    collar = "M130 478 Q160 520 190 488 Q220 520 250 478 Q220 462 190 470 Q160 462 130 478 Z"
    s.add(blob(s, collar, "#FFFFFF", sw=3, shadow=False, stroke=outline(S.PINK)))
    s.add(el("path", d=heart(190, 500, 20), fill=S.ROSE, stroke=outline(S.ROSE), stroke_width=2))
    # neck
    s.add(el("path", d=rrect(170, 400, 40, 74, 16), fill=s.lit(SKIN), stroke=outline(SKIN), stroke_width=3))
    # the raised arm (sleeve, forearm) and the hand showing its nails
    hx, hy = 338, 236 + (0 if frame == 1 else -8)
    hrot = -8 if frame == 1 else 8
    s.add(el("path", d="M292 520 Q330 470 %s %s" % (fmt(hx + 2.0), fmt(hy + 100.0)), fill="none", stroke=outline(SKIN),
             stroke_width=50, stroke_linecap="round"))
    s.add(el("path", d="M292 520 Q330 470 %s %s" % (fmt(hx + 2.0), fmt(hy + 100.0)), fill="none", stroke=SKIN,
             stroke_width=42, stroke_linecap="round"))
    s.add(blob(s, ellipse_d(300, 530, 46, 42), DRESS, sw=4, shadow=False, gloss=(290, 508, 16, 8, -20)))
    # head
    head = ellipse_d(190, 300, 118, 112)
    s.add(blob(s, head, SKIN, sw=4, shadow=sh))
    # fringe
    fringe = ("M78 292 C70 200 130 168 190 168 C256 168 312 204 302 292 C288 250 260 238 236 244 "
              "C222 226 204 226 190 240 C172 222 146 224 134 246 C110 238 88 256 78 292 Z")
    s.add(blob(s, fringe, HAIR, sw=4, shadow=False, gloss=(150, 196, 40, 10, -8)))
    # bow on top
    bx, by = 262, 184
    for sx in (-1, 1):
        s.add(blob(s, S.rounded_poly([(bx, by), (bx + sx * 46, by - 30), (bx + sx * 48, by + 24)], 12), S.ROSE, sw=3.5,
                   shadow=False))
    s.add(blob(s, circle_d(bx, by, 13), lighten(S.ROSE, 0.2), sw=3, shadow=False))
    # face
    ey = 318
    for k, ex in enumerate((146, 234)):
        if wink and k == 1:
            s.add(el("path", d="M%d %d Q%d %d %d %d" % (ex - 18, ey + 2, ex, ey - 16, ex + 18, ey + 2), fill="none",
                     stroke=S.COCOA, stroke_width=6, stroke_linecap="round"))
        else:
            s.add(el("ellipse", cx=ex, cy=ey, rx=17, ry=22, fill=S.COCOA))
            s.add(el("ellipse", cx=ex, cy=ey + 8, rx=11, ry=9, fill="#9C6E7E", opacity=0.8))
            s.add(el("circle", cx=ex - 6, cy=ey - 9, r=7, fill="#FFFFFF"))
            s.add(el("circle", cx=ex + 7, cy=ey + 8, r=3, fill="#FFFFFF"))
            # lashes
            s.add(el("path", d="M%d %d l-9 -6 M%d %d l9 -6" % (ex - 15, ey - 12, ex + 15, ey - 12) if False else
                     "M%d %d q-6 -4 -10 -2 M%d %d q6 -4 10 -2" % (ex - 14, ey - 14, ex + 14, ey - 14),
                     fill="none", stroke=S.COCOA, stroke_width=3.5, stroke_linecap="round"))
    for ex in (118, 262):
        s.add(el("ellipse", cx=ex, cy=ey + 38, rx=20, ry=12, fill="#FF7AA8", opacity=0.4))
    s.add(el("path", d="M166 366 Q190 394 214 366 Q190 376 166 366 Z", fill="#E0557F", stroke=outline(SKIN),
             stroke_width=3, stroke_linejoin="round"))
    s.add(hand_up(s, hx, hy, hrot, 1.45))
    # sparkles by the nails; they trade sizes between the frames
    for i, (x, y) in enumerate(((390, 170), (300, 160), (400, 280), (250, 120))):
        big = (i % 2 == 0) == (frame == 1)
        r = 18 if big else 9
        c = (S.LEMON, S.PINK, S.SKY, S.LEMON)[i]
        s.add(el("path", d=sparkle(x, y, r), fill=lighten(c, 0.2), stroke=outline(c), stroke_width=2,
                 stroke_linejoin="round"))


ITEMS = [
    (r"model_([12])\.png", lambda s, f: model(s, f)),
]
