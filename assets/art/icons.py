"""White button icons, drawn in a 100 x 100 box centred on the origin and placed with icon(...)."""
import math

from .svg import el, fmt, P, rounded_poly, rrect, circle_d, ellipse_d, heart, star, sparkle


def _shape(d, fill, ol, sw):
    return el("path", d=d, fill=fill, stroke=ol, stroke_width=sw, stroke_linejoin="round", stroke_linecap="round")


def _play(fill, ol, sw):
    return _shape(rounded_poly([(-20, -33), (36, 0), (-20, 33)], 12), fill, ol, sw)


def _arrow(fill, ol, sw, flip=False):
    pts = [(-34, -11), (0, -11), (0, -31), (35, 0), (0, 31), (0, 11), (-34, 11)]
    if flip:
        pts = [(-x, y) for x, y in pts]
    return _shape(rounded_poly(pts, 6), fill, ol, sw)


def _house(fill, ol, sw):
    body = rounded_poly([(0, -37), (40, -1), (28, -1), (28, 33), (-28, 33), (-28, -1), (-40, -1)], 6)
    door = rrect(-9, 8, 18, 25, 7)
    chimney = rrect(16, -34, 10, 20, 3)
    return (_shape(chimney, fill, ol, sw) + _shape(body, fill, ol, sw) + el("path", d=door, fill=ol, opacity=0.55))


def _gear(fill, ol, sw, hole):
    pts = []
    teeth = 8
    for i in range(teeth * 4):
        a = math.radians(i * 360.0 / (teeth * 4) - 90 + 360.0 / (teeth * 8))
        r = 38 if (i % 4) in (1, 2) else 29
        pts.append((r * math.cos(a), r * math.sin(a)))
    return _shape(rounded_poly(pts, 3.5), fill, ol, sw) + el("circle", cx=0, cy=0, r=12, fill=hole, stroke=ol,
                                                               stroke_width=sw * 0.8)


def _notes(fill, ol, sw):
    beam = P((-12, -36), (30, -44), (30, -30), (-12, -22))
    s1 = rrect(-16, -30, 8, 54, 3)
    s2 = rrect(26, -40, 8, 50, 3)
    h1 = ellipse_d(-24, 24, 14, 11)
    h2 = ellipse_d(18, 13, 14, 11)
    return "".join(_shape(d, fill, ol, sw) for d in (s1, s2)) + _shape(beam, fill, ol, sw) + el(
        "g", "".join(_shape(d, fill, ol, sw) for d in (h1, h2)), transform="rotate(-18 0 18)")


def _slash(color, sw):
    return (el("line", x1=-36, y1=-36, x2=36, y2=36, stroke="#FFFFFF", stroke_width=20, stroke_linecap="round") +
            el("line", x1=-36, y1=-36, x2=36, y2=36, stroke=color, stroke_width=12, stroke_linecap="round"))


def _share(fill, ol, sw):
    pts = [(-24, 0), (22, -24), (22, 24)]
    lines = "".join(el("line", x1=pts[0][0], y1=pts[0][1], x2=x, y2=y, stroke=ol, stroke_width=15,
                       stroke_linecap="round") + el("line", x1=pts[0][0], y1=pts[0][1], x2=x, y2=y, stroke=fill,
                                                    stroke_width=8, stroke_linecap="round") for x, y in pts[1:])
    return lines + "".join(_shape(circle_d(x, y, 13), fill, ol, sw) for x, y in pts)


def _grid(fill, ol, sw):
    return "".join(_shape(rrect(x, y, 30, 30, 9), fill, ol, sw) for x in (-33, 3) for y in (-33, 3))


def _dots4(fill, ol, sw, colors):
    out = []
    for (x, y), c in zip(((-17, -17), (17, -17), (-17, 17), (17, 17)), colors):
        out.append(_shape(circle_d(x, y, 14), c, ol, sw))
        out.append(el("circle", cx=x - 5, cy=y - 5, r=4, fill="#FFFFFF", opacity=0.8))
    return "".join(out)


def _tick(fill, ol, sw):
    path = "M-30 2 L-9 24 L32 -22"
    return (el("path", d=path, fill="none", stroke=ol, stroke_width=26, stroke_linecap="round",
               stroke_linejoin="round") +
            el("path", d=path, fill="none", stroke=fill, stroke_width=17, stroke_linecap="round",
               stroke_linejoin="round"))


def _cross(fill, ol, sw):
    out = ""
    for w, c in ((26, ol), (17, fill)):
        out += el("path", d="M-24 -24 L24 24 M24 -24 L-24 24", fill="none", stroke=c, stroke_width=w,
                  stroke_linecap="round")
    return out


def _plus(fill, ol, sw):
    out = ""
    for w, c in ((25, ol), (16, fill)):
        out += el("path", d="M0 -26 V26 M-26 0 H26", fill="none", stroke=c, stroke_width=w, stroke_linecap="round")
    return out


def _minus(fill, ol, sw):
    out = ""
    for w, c in ((25, ol), (16, fill)):
        out += el("path", d="M-26 0 H26", fill="none", stroke=c, stroke_width=w, stroke_linecap="round")
    return out


def _rotate(fill, ol, sw, left):
    # Three quarters of a circle travelled clockwise, with the arrow head at its end; mirrored for the left turn.
    r = 24
    a0, a1 = math.radians(150), math.radians(390 - 360)
    x0, y0 = r * math.cos(a0), r * math.sin(a0) - 4
    x1, y1 = r * math.cos(a1), r * math.sin(a1) - 4
    arc = "M%s %s A%d %d 0 1 1 %s %s" % (fmt(x0), fmt(y0), r, r, fmt(x1), fmt(y1))
    tx, ty = -math.sin(a1), math.cos(a1)
    nx, ny = math.cos(a1), math.sin(a1)
    head = [(x1 + tx * 20, y1 + ty * 20), (x1 + nx * 17 - tx * 2, y1 + ny * 17 - ty * 2),
            (x1 - nx * 17 - tx * 2, y1 - ny * 17 - ty * 2)]
    g = (el("path", d=arc, fill="none", stroke=ol, stroke_width=20, stroke_linecap="round") +
         _shape(rounded_poly(head, 4), fill, ol, sw) +
         el("path", d=arc, fill="none", stroke=fill, stroke_width=11, stroke_linecap="round") +
         el("path", d=rounded_poly(head, 4), fill=fill))
    return el("g", g, transform="scale(-1 1)" if left else None)


def _trash(fill, ol, sw):
    lid = rrect(-30, -30, 60, 11, 5)
    knob = rrect(-9, -38, 18, 10, 4)
    body = rounded_poly([(-24, -16), (24, -16), (19, 34), (-19, 34)], 6)
    ribs = "".join(el("line", x1=x, y1=-6, x2=x * 0.85, y2=24, stroke=ol, stroke_width=4.5, stroke_linecap="round",
                      opacity=0.7) for x in (-10, 0, 10))
    return _shape(knob, fill, ol, sw) + _shape(body, fill, ol, sw) + ribs + _shape(lid, fill, ol, sw)


def _clock(fill, ol, sw):
    face_ = _shape(circle_d(0, 0, 36), fill, ol, sw)
    ticks = "".join(el("circle", cx=29 * math.cos(math.radians(a)), cy=29 * math.sin(math.radians(a)), r=3.2,
                       fill=ol, opacity=0.75) for a in range(0, 360, 90))
    hands = el("path", d="M0 0 V-21 M0 0 L14 9", fill="none", stroke=ol, stroke_width=7, stroke_linecap="round")
    return face_ + ticks + hands + el("circle", cx=0, cy=0, r=5, fill=ol)


def _star(fill, ol, sw):
    return _shape(star(0, 3, 40, 19, round_=6), fill, ol, sw)


def _heart(fill, ol, sw):
    return _shape(heart(0, 2, 74, 66), fill, ol, sw)


def icon(kind, cx, cy, size, ol, fill="#FFFFFF", sw=None, extra=None):
    """The icon `kind` centred on (cx, cy), `size` units across, white with an outline of colour ol."""
    k = size / 100.0
    sw = (3.0 / k) if sw is None else sw / k
    if kind == "play":
        body = _play(fill, ol, sw)
    elif kind == "next":
        body = _arrow(fill, ol, sw)
    elif kind == "prev":
        body = _arrow(fill, ol, sw, flip=True)
    elif kind == "home":
        body = _house(fill, ol, sw)
    elif kind == "gear":
        body = _gear(fill, ol, sw, extra or ol)
    elif kind == "music":
        body = _notes(fill, ol, sw)
    elif kind == "music_off":
        body = el("g", _notes(fill, ol, sw), opacity=0.8) + _slash(extra or "#FF5F7E", sw)
    elif kind == "share":
        body = _share(fill, ol, sw)
    elif kind == "grid":
        body = _grid(fill, ol, sw)
    elif kind == "dots":
        body = _dots4(fill, ol, sw, extra)
    elif kind == "tick":
        body = _tick(fill, ol, sw)
    elif kind == "cross":
        body = _cross(fill, ol, sw)
    elif kind == "plus":
        body = _plus(fill, ol, sw)
    elif kind == "minus":
        body = _minus(fill, ol, sw)
    elif kind == "rot_left":
        body = _rotate(fill, ol, sw, True)
    elif kind == "rot_right":
        body = _rotate(fill, ol, sw, False)
    elif kind == "trash":
        body = _trash(fill, ol, sw)
    elif kind == "clock":
        body = _clock(fill, ol, sw)
    elif kind == "star":
        body = _star(fill, ol, sw)
    elif kind == "heart":
        body = _heart(fill, ol, sw)
    elif kind == "sparkle":
        body = _shape(sparkle(0, 0, 45), fill, ol, sw)
    else:
        raise ValueError(kind)
    return '<g transform="translate(%s %s) scale(%s)">%s</g>' % (fmt(float(cx)), fmt(float(cy)), fmt(k), body)
