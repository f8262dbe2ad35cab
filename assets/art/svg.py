"""A tiny SVG writer and the house style: top-left light, darker outline, white gloss, soft shadow.

Every picture is an Svg of an exact pixel size; drawing helpers append elements to it and register the
gradients and filters they need in its <defs>.
"""
import math

# The palette (fills). Outlines are the fill darkened by about 35 %.
PINK = "#FF8CC6"
ROSE = "#FF5FA2"
LILAC = "#C9A7FF"
MINT = "#8FE3CF"
SKY = "#8CCBFF"
LEMON = "#FFE07A"
PEACH = "#FFC29A"
CREAM = "#FFF6EC"
WHITE = "#FFFFFF"
# A few companions for details (eyes, leaves, metal), kept warm and soft.
COCOA = "#6B4A4A"
LEAF = "#7FD08A"
GOLD = "#FFC94D"
CORAL = "#FF8A7A"
SILVER = "#D9DEEA"
CHERRY = "#FF6B7D"


def _rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def _hex(rgb):
    return "#%02X%02X%02X" % tuple(max(0, min(255, int(round(v)))) for v in rgb)


def mix(a, b, t):
    ra, rb = _rgb(a), _rgb(b)
    return _hex([x + (y - x) * t for x, y in zip(ra, rb)])


def darken(c, f=0.35):
    return mix(c, "#000000", f)


def lighten(c, f=0.4):
    return mix(c, "#FFFFFF", f)


def outline(c):
    """The outline shade of a fill: darkened about 35 %, pulled a little towards a warm plum so it never reads as grey."""
    return mix(darken(c, 0.35), "#7A2E55", 0.12)


def fmt(v):
    if isinstance(v, float):
        s = "%.2f" % v
        s = s.rstrip("0").rstrip(".")
        return s if s not in ("-0", "") else "0"
    return str(v)


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        out.append('%s="%s"' % (k, fmt(v)))
    return " ".join(out)


def el(tag, body=None, **kw):
    a = attrs(**kw)
    if body is None:
        return "<%s %s/>" % (tag, a)
    return "<%s %s>%s</%s>" % (tag, a, body, tag)


class Svg:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self._n = 0
        self._cache = {}

    def uid(self, prefix="d"):
        self._n += 1
        return "%s%d" % (prefix, self._n)

    def add(self, *items):
        for s in items:
            self.body.append(s)

    def text(self):
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
                "<defs>%s</defs>%s</svg>\n" % (self.w, self.h, self.w, self.h, "".join(self.defs), "".join(self.body)))

    # ---- paint servers -------------------------------------------------------------------------
    def linear(self, stops, x1=0.0, y1=0.0, x2=0.0, y2=1.0, user=False):
        key = ("lin", tuple(stops), x1, y1, x2, y2, user)
        if key in self._cache:
            return self._cache[key]
        gid = self.uid("g")
        st = "".join(el("stop", offset=o, stop_color=c, stop_opacity=(a if a != 1 else None))
                     for o, c, a in [(s + (1,))[:3] for s in stops])
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        self.defs.append('<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s"%s>%s</linearGradient>'
                         % (gid, fmt(x1), fmt(y1), fmt(x2), fmt(y2), units, st))
        ref = "url(#%s)" % gid
        self._cache[key] = ref
        return ref

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, user=False):
        key = ("rad", tuple(stops), cx, cy, r, fx, fy, user)
        if key in self._cache:
            return self._cache[key]
        gid = self.uid("r")
        st = "".join(el("stop", offset=o, stop_color=c, stop_opacity=(a if a != 1 else None))
                     for o, c, a in [(s + (1,))[:3] for s in stops])
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        f = ""
        if fx is not None:
            f = ' fx="%s" fy="%s"' % (fmt(fx), fmt(fy))
        self.defs.append('<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s%s>%s</radialGradient>'
                         % (gid, fmt(cx), fmt(cy), fmt(r), f, units, st))
        ref = "url(#%s)" % gid
        self._cache[key] = ref
        return ref

    def lit(self, c):
        """The house fill: light from the top left, the colour itself in the middle, a touch deeper at the bottom right."""
        return self.linear([(0, lighten(c, 0.45)), (0.5, c), (1, darken(c, 0.07))], 0.15, 0, 0.6, 1)

    def shadow(self, dy=4, blur=3, opacity=0.16):
        key = ("shadow", dy, blur, opacity)
        if key in self._cache:
            return self._cache[key]
        fid = self.uid("f")
        self.defs.append(
            '<filter id="%s" x="-25%%" y="-25%%" width="150%%" height="160%%">'
            '<feGaussianBlur in="SourceAlpha" stdDeviation="%s"/><feOffset dy="%s" result="b"/>'
            '<feComponentTransfer><feFuncA type="linear" slope="%s"/></feComponentTransfer>'
            '<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter>'
            % (fid, fmt(blur), fmt(dy), fmt(opacity)))
        ref = "url(#%s)" % fid
        self._cache[key] = ref
        return ref

    def blur(self, sd):
        key = ("blur", sd)
        if key in self._cache:
            return self._cache[key]
        fid = self.uid("b")
        self.defs.append('<filter id="%s" x="-50%%" y="-50%%" width="200%%" height="200%%">'
                         '<feGaussianBlur stdDeviation="%s"/></filter>' % (fid, fmt(sd)))
        ref = "url(#%s)" % fid
        self._cache[key] = ref
        return ref

    def clip(self, shape_el):
        cid = self.uid("c")
        self.defs.append('<clipPath id="%s">%s</clipPath>' % (cid, shape_el))
        return "url(#%s)" % cid

    def mask(self, body):
        mid = self.uid("m")
        self.defs.append('<mask id="%s" maskUnits="userSpaceOnUse" x="0" y="0" width="%d" height="%d">%s</mask>'
                         % (mid, self.w, self.h, body))
        return "url(#%s)" % mid

    def pattern(self, w, h, body, transform=None):
        pid = self.uid("p")
        t = ' patternTransform="%s"' % transform if transform else ""
        self.defs.append('<pattern id="%s" width="%s" height="%s" patternUnits="userSpaceOnUse"%s>%s</pattern>'
                         % (pid, fmt(w), fmt(h), t, body))
        return "url(#%s)" % pid


# ---- geometry ---------------------------------------------------------------------------------------

def P(*pts):
    """A closed polygon path."""
    return "M" + " L".join("%s %s" % (fmt(float(x)), fmt(float(y))) for x, y in pts) + " Z"


def rounded_poly(pts, r):
    """A closed path through pts with every corner rounded (radius r along each edge, capped at half the edge)."""
    n = len(pts)
    out = []
    for i in range(n):
        p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % n]
        d1 = math.hypot(p0[0] - p1[0], p0[1] - p1[1])
        d2 = math.hypot(p2[0] - p1[0], p2[1] - p1[1])
        r1 = min(r, d1 / 2) / d1 if d1 else 0
        r2 = min(r, d2 / 2) / d2 if d2 else 0
        a = (p1[0] + (p0[0] - p1[0]) * r1, p1[1] + (p0[1] - p1[1]) * r1)
        b = (p1[0] + (p2[0] - p1[0]) * r2, p1[1] + (p2[1] - p1[1]) * r2)
        out.append((a, p1, b))
    d = "M%s %s" % (fmt(float(out[0][0][0])), fmt(float(out[0][0][1])))
    for i, (a, c, b) in enumerate(out):
        if i:
            d += " L%s %s" % (fmt(float(a[0])), fmt(float(a[1])))
        d += " Q%s %s %s %s" % (fmt(float(c[0])), fmt(float(c[1])), fmt(float(b[0])), fmt(float(b[1])))
    return d + " Z"


def star_pts(cx, cy, ro, ri, n=5, rot=-90):
    pts = []
    for i in range(2 * n):
        a = math.radians(rot + i * 180.0 / n)
        r = ro if i % 2 == 0 else ri
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def star(cx, cy, ro, ri=None, n=5, rot=-90, round_=None):
    ri = ro * 0.5 if ri is None else ri
    return rounded_poly(star_pts(cx, cy, ro, ri, n, rot), ro * 0.12 if round_ is None else round_)


def sparkle(cx, cy, r, thin=0.28):
    """A four-pointed twinkle with curved sides."""
    k = r * thin
    return ("M%s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Q%s %s %s %s Z" % tuple(fmt(float(v)) for v in (
        cx, cy - r, cx + k, cy - k, cx + r, cy, cx + k, cy + k, cx, cy + r, cx - k, cy + k, cx - r, cy, cx - k, cy - k,
        cx, cy - r)))


def heart(cx, cy, w, h=None):
    """A plump heart centred on (cx, cy), w wide and h tall."""
    h = w * 0.9 if h is None else h
    x0, y0 = cx - w / 2, cy - h / 2
    def p(u, v):
        return "%s %s" % (fmt(float(x0 + u * w)), fmt(float(y0 + v * h)))
    return ("M" + p(0.5, 0.26) +
            " C" + p(0.5, 0.02) + " " + p(0.12, -0.06) + " " + p(0.03, 0.22) +
            " C" + p(-0.06, 0.48) + " " + p(0.2, 0.72) + " " + p(0.5, 1.0) +
            " C" + p(0.8, 0.72) + " " + p(1.06, 0.48) + " " + p(0.97, 0.22) +
            " C" + p(0.88, -0.06) + " " + p(0.5, 0.02) + " " + p(0.5, 0.26) + " Z")


def rrect(x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    return ("M%s %s H%s Q%s %s %s %s V%s Q%s %s %s %s H%s Q%s %s %s %s V%s Q%s %s %s %s Z" % tuple(
        fmt(float(v)) for v in (x + r, y, x + w - r, x + w, y, x + w, y + r, y + h - r, x + w, y + h, x + w - r,
                                y + h, x + r, x, y + h, x, y + h - r, y + r, x, y, x + r, y)))


def circle_d(cx, cy, r):
    return ellipse_d(cx, cy, r, r)


def ellipse_d(cx, cy, rx, ry):
    return ("M%s %s A%s %s 0 1 0 %s %s A%s %s 0 1 0 %s %s Z" % tuple(fmt(float(v)) for v in (
        cx - rx, cy, rx, ry, cx + rx, cy, rx, ry, cx - rx, cy)))


# ---- house-style shapes ------------------------------------------------------------------------------

def blob(s, d, color, sw=3.0, shadow=True, gloss=None, fill=None, extra="", stroke=None, transform=None,
         opacity=None):
    """A filled path in the house style: lit fill, outline of the darker shade, optional soft shadow and gloss.

    gloss: None, or (cx, cy, rx, ry[, rotation]) of the white highlight ellipse (clipped to the shape)."""
    f = fill or s.lit(color)
    parts = [el("path", d=d, fill=f, stroke=stroke or outline(color), stroke_width=sw if sw else None,
                stroke_linejoin="round", stroke_linecap="round")]
    if gloss:
        gx, gy, grx, gry = gloss[:4]
        rot = gloss[4] if len(gloss) > 4 else -25
        cp = s.clip(el("path", d=d))
        parts.append('<g clip-path="%s">%s</g>' % (cp, el(
            "ellipse", cx=gx, cy=gy, rx=grx, ry=gry, fill="#FFFFFF", opacity=0.45,
            transform="rotate(%s %s %s)" % (fmt(rot), fmt(gx), fmt(gy)))))
    parts.append(extra)
    g = "".join(parts)
    a = []
    if shadow:
        a.append('filter="%s"' % (s.shadow() if shadow is True else shadow))
    if transform:
        a.append('transform="%s"' % transform)
    if opacity is not None:
        a.append('opacity="%s"' % fmt(opacity))
    return "<g %s>%s</g>" % (" ".join(a), g)


def gloss_dot(cx, cy, r, opacity=0.85):
    return el("circle", cx=cx, cy=cy, r=r, fill="#FFFFFF", opacity=opacity)


def face(cx, cy, size, eye=COCOA, closed=False, blush=True, mouth="smile"):
    """A small kawaii face: two dot eyes, rosy cheeks and a smile; size is the eye spacing."""
    e = size / 2
    r = max(1.2, size * 0.13)
    out = []
    if closed:
        for sx in (-1, 1):
            x = cx + sx * e
            out.append(el("path", d="M%s %s Q%s %s %s %s" % tuple(fmt(float(v)) for v in (
                x - r * 1.4, cy, x, cy - r * 1.6, x + r * 1.4, cy)),
                fill="none", stroke=eye, stroke_width=max(1.2, r * 0.8), stroke_linecap="round"))
    else:
        for sx in (-1, 1):
            x = cx + sx * e
            out.append(el("ellipse", cx=x, cy=cy, rx=r, ry=r * 1.18, fill=eye))
            out.append(el("circle", cx=x - r * 0.35, cy=cy - r * 0.45, r=r * 0.42, fill="#FFFFFF"))
    if blush:
        for sx in (-1, 1):
            out.append(el("ellipse", cx=cx + sx * (e + r * 1.6), cy=cy + r * 1.9, rx=r * 1.3, ry=r * 0.8,
                          fill="#FF7AA8", opacity=0.45))
    my = cy + r * 1.6
    if mouth == "smile":
        out.append(el("path", d="M%s %s Q%s %s %s %s" % tuple(fmt(float(v)) for v in (
            cx - e * 0.38, my, cx, my + e * 0.45, cx + e * 0.38, my)),
            fill="none", stroke=eye, stroke_width=max(1.1, r * 0.7), stroke_linecap="round"))
    elif mouth == "open":
        out.append(el("path", d="M%s %s Q%s %s %s %s Z" % tuple(fmt(float(v)) for v in (
            cx - e * 0.32, my, cx, my + e * 0.62, cx + e * 0.32, my)), fill="#C2456E",
            stroke=eye, stroke_width=max(1.0, r * 0.5), stroke_linejoin="round"))
    elif mouth == "w":
        w = e * 0.28
        out.append(el("path", d="M%s %s Q%s %s %s %s Q%s %s %s %s" % tuple(fmt(float(v)) for v in (
            cx - 2 * w, my, cx - w, my + w * 1.4, cx, my, cx + w, my + w * 1.4, cx + 2 * w, my)),
            fill="none", stroke=eye, stroke_width=max(1.1, r * 0.6), stroke_linecap="round", stroke_linejoin="round"))
    return "".join(out)


def pattern_bg(s, base, dots, kind="dots", size=64, opacity=0.35, r=5.0):
    """A gentle repeating pattern of dots, hearts or stars over a base fill, covering the whole picture."""
    half = size / 2
    if kind == "dots":
        cell = el("circle", cx=half / 2, cy=half / 2, r=r, fill=dots) + el("circle", cx=half * 1.5, cy=half * 1.5,
                                                                              r=r, fill=dots)
    elif kind == "hearts":
        cell = el("path", d=heart(half / 2, half / 2, r * 2.6), fill=dots) + el(
            "circle", cx=half * 1.5, cy=half * 1.5, r=r * 0.6, fill=dots)
    else:
        cell = el("path", d=star(half / 2, half / 2, r * 1.6), fill=dots) + el(
            "circle", cx=half * 1.5, cy=half * 1.5, r=r * 0.6, fill=dots)
    pat = s.pattern(size, size, cell)
    return el("rect", x=0, y=0, width=s.w, height=s.h, fill=base) + el(
        "rect", x=0, y=0, width=s.w, height=s.h, fill=pat, opacity=opacity)
