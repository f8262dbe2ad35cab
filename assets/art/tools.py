"""The salon tools: clipper (with its snip frames), spray bottle, sponge, the foam spot, a clipping, the nail
dryer and its knob, and the particle images."""
import math
import random

from . import svg as S
from .svg import el, fmt, blob, rrect, heart, star, sparkle, lighten, darken, outline, mix, circle_d, ellipse_d


# ---- clipper (150 x 200) -------------------------------------------------------------------------------

def clipper(s, frame):
    """frame "open": ready to cut; "snip": jaws shut with a little snip burst."""
    closed = frame == "snip"
    sh = s.shadow(dy=5, blur=4, opacity=0.18)
    body = S.ROSE
    # the handle with its ring
    handle = rrect(56, 104, 38, 90, 19)
    s.add(blob(s, handle, S.PINK, sw=3.5, shadow=sh, gloss=(66, 130, 5, 18, 0)))
    s.add(el("circle", cx=75, cy=174, r=9, fill=S.CREAM, stroke=outline(S.PINK), stroke_width=3))
    # the head
    head = rrect(18, 44, 114, 78, 36)
    face = S.face(75, 88, 30, closed=closed, mouth="open" if closed else "smile")
    s.add(blob(s, head, body, sw=3.5, shadow=sh, gloss=(48, 58, 22, 9, -8), extra=face))
    # the jaws: silver blades across the top; the upper one lifts when open
    lower = rrect(28, 40, 94, 14, 7)
    s.add(blob(s, lower, S.SILVER, sw=3, shadow=False, gloss=(60, 44, 20, 3, 0)))
    upper = rrect(26, 20, 98, 16, 8)
    t = "rotate(-13 28 34)" if not closed else "translate(0 10)"
    s.add(blob(s, upper, S.SILVER, sw=3, shadow=False, gloss=(60, 25, 22, 3, 0), transform=t))
    # the pivot rivet
    s.add(el("circle", cx=28, cy=38, r=8, fill=S.LILAC, stroke=outline(S.LILAC), stroke_width=2.5))
    s.add(el("circle", cx=26, cy=36, r=2.5, fill="#FFFFFF", opacity=0.8))
    if closed:
        for (x, y, r) in ((132, 22, 12), (118, 6, 7), (142, 44, 6)):
            s.add(el("path", d=sparkle(x, y, r), fill=S.LEMON, stroke=outline(S.LEMON), stroke_width=1.6,
                     stroke_linejoin="round"))
    else:
        # little motion marks to say "ready to snip"
        for k, (x, y) in enumerate(((134, 16), (140, 30))):
            s.add(el("path", d="M%d %d l8 -4" % (x, y), stroke=outline(S.LEMON), stroke_width=3, stroke_linecap="round",
                     opacity=0.0 if frame == "tool" else 0.7))


# ---- spray bottle (130 x 220): the nozzle is 51 right and 85 up of the centre, at (116, 25) -------------

def spray_bottle(s):
    sh = s.shadow(dy=5, blur=4, opacity=0.18)
    # trigger head with its nozzle pointing right; mint and lilac, so that it stands out from the hand's
    # ring behind it on the tray (pink, blue, yellow or gold by design)
    head_c, trigger_c = S.MINT, "#A98BF0"
    head = S.rounded_poly([(30, 58), (30, 26), (44, 14), (98, 14), (110, 20), (110, 34), (90, 40), (78, 58)], 9)
    s.add(blob(s, head, head_c, sw=3.5, shadow=sh, gloss=(58, 22, 18, 5, 0)))
    s.add(el("path", d=rrect(100, 18, 18, 14, 6), fill=s.lit("#FFFFFF"), stroke=outline(head_c), stroke_width=3))
    s.add(el("circle", cx=116, cy=25, r=3.2, fill=outline(head_c)))
    # trigger
    s.add(el("path", d="M80 46 Q104 54 100 84", fill="none", stroke=outline(trigger_c), stroke_width=13,
             stroke_linecap="round"))
    s.add(el("path", d="M80 46 Q104 54 100 84", fill="none", stroke=trigger_c, stroke_width=7,
             stroke_linecap="round"))
    # neck and body
    s.add(blob(s, rrect(40, 54, 36, 40, 8), S.LILAC, sw=3, shadow=False))
    body = rrect(12, 86, 92, 128, 30)
    label = el("path", d=rrect(24, 130, 68, 58, 20), fill="#FFFFFF", opacity=0.75)
    face = S.face(58, 152, 24, mouth="smile")
    drop = el("path", d="M58 112 Q66 122 66 127 A8 8 0 0 1 50 127 Q50 122 58 112 Z", fill=S.SKY,
              stroke=outline(S.SKY), stroke_width=2)
    s.add(blob(s, body, S.SKY, sw=3.5, shadow=sh, gloss=(32, 110, 8, 18, 0), extra=label + face + drop))
    # liquid level line
    s.add(el("path", d="M20 196 Q58 204 96 196", fill="none", stroke="#FFFFFF", stroke_width=3, opacity=0.6,
             stroke_linecap="round"))


# ---- sponge (160 x 140) ------------------------------------------------------------------------------------

def sponge(s):
    sh = s.shadow(dy=5, blur=4, opacity=0.18)
    body = rrect(12, 40, 136, 88, 30)
    pores = "".join(el("ellipse", cx=x, cy=y, rx=r, ry=r * 0.75, fill=darken(S.LEMON, 0.12), opacity=0.55)
                    for x, y, r in ((34, 62, 6), (124, 60, 5), (30, 106, 5), (128, 104, 7), (108, 116, 4),
                                    (50, 118, 4), (140, 82, 3.5), (22, 84, 3.5)))
    face = S.face(80, 84, 36, mouth="w")
    s.add(blob(s, body, S.LEMON, sw=3.5, shadow=sh, gloss=(50, 52, 26, 7, -5), extra=pores + face))
    # a soft band of foam on top
    for (x, y, r, c) in ((38, 38, 17, "#FFFFFF"), (62, 28, 20, "#FFFFFF"), (90, 30, 18, "#FFFFFF"),
                         (116, 38, 15, "#FFFFFF"), (128, 18, 9, S.SKY), (44, 12, 8, S.PINK), (84, 8, 6, S.MINT)):
        s.add(el("circle", cx=x, cy=y, r=r, fill=s.lit(c) if c != "#FFFFFF" else "#FFFFFF", stroke=outline(S.SKY),
                 stroke_width=2.5, opacity=0.95))
        s.add(el("circle", cx=x - r * 0.35, cy=y - r * 0.35, r=r * 0.28, fill="#FFFFFF", opacity=0.9))


# ---- foam spot (224 x 240) and clipping (32 x 32) ---------------------------------------------------------

# The spot is drawn centred at (315, 741) of the design space; the trimmed nail's centre line is at x 347,
# so the foam sits 32 right of the picture's centre, over the middle of the nail, and covers most of it.
FOAM_CENTRE = (144, 120)


def glow(s):
    fx, fy = FOAM_CENTRE
    halo = s.radial([(0, "#FFFFFF", 0.9), (0.65, "#EEFBFF", 0.7), (1, "#CDEFFF", 0)], 0.5, 0.5, 0.5)
    s.add(el("ellipse", cx=fx, cy=fy, rx=80, ry=118, fill=halo))
    # a cloud of bubbles over the nail, the big ones first, all inside an oval a little smaller than it
    rnd = random.Random(7)
    bubbles = []
    tries = 0
    while len(bubbles) < 44 and tries < 6000:
        tries += 1
        r = rnd.uniform(11, 27) if len(bubbles) < 28 else rnd.uniform(5, 11)
        a, d = rnd.uniform(0, 2 * math.pi), math.sqrt(rnd.uniform(0, 1))
        x, y = fx + math.cos(a) * d * (76 - r), fy + math.sin(a) * d * (112 - r)
        if any(math.hypot(x - bx, y - by) < (r + br) * 0.62 for bx, by, br in bubbles):
            continue
        bubbles.append((x, y, r))
    for x, y, r in bubbles:
        s.add(el("circle", cx=x, cy=y, r=r, fill="#FFFFFF", stroke="#A9DDF7", stroke_width=2, opacity=0.95))
        s.add(el("circle", cx=x - r * 0.35, cy=y - r * 0.35, r=r * 0.25, fill="#D8F3FF"))
    for (x, y, r) in ((fx - 66, fy - 92, 11), (fx + 64, fy - 78, 9), (fx + 70, fy + 76, 8), (fx - 62, fy + 96, 7)):
        s.add(el("path", d=sparkle(x, y, r), fill="#FFFFFF", stroke="#9FD7F5", stroke_width=1.5))


def clipping(s):
    d = "M4 20 Q16 4 28 20 Q16 12 4 20 Z"
    s.add(el("path", d=d, fill="#FFFFFF", stroke="#EBC9D5", stroke_width=2, stroke_linejoin="round"))


def particle_star(s):
    g = s.radial([(0, "#FFFFFF", 1), (0.35, "#FFFFFF", 0.55), (1, "#FFFFFF", 0)], 0.5, 0.5, 0.5)
    s.add(el("circle", cx=16, cy=16, r=16, fill=g))
    s.add(el("path", d=sparkle(16, 16, 15, 0.22), fill="#FFFFFF"))


def particle_confetti(s):
    # a strip of paper, white so that every particle takes its own colour, a little shade along one edge
    s.add(el("path", d=rrect(3, 10, 26, 12, 3), fill=s.linear([(0, "#FFFFFF"), (0.7, "#FFFFFF"), (1, "#E6E6EE")])))


def particle_mist(s):
    g = s.radial([(0, "#FFFFFF", 0.9), (0.5, "#FFFFFF", 0.45), (1, "#FFFFFF", 0)], 0.5, 0.5, 0.5)
    s.add(el("circle", cx=16, cy=16, r=16, fill=g))


# ---- nail dryer (440 x 420), hung by its top centre; its knob sits at (222, 311) of the image ---------------

KNOB = (222, 311)


def dryer(s, on):
    w, h = s.w, s.h
    sh = s.shadow(dy=5, blur=5, opacity=0.18)
    kx, ky = KNOB
    # the glass bell first, so the hood overlaps its top
    bell = ("M40 170 V360 Q40 412 92 412 H348 Q400 412 400 360 V170 Z")
    glass = s.linear([(0, "#FFFFFF", 0.34), (1, "#E9DDFF", 0.22)], 0, 0, 1, 1)
    s.add(el("path", d=bell, fill=glass, stroke=lighten(outline(S.LILAC), 0.2), stroke_width=4, opacity=0.95))
    if on:
        warm = s.radial([(0, "#FFF3B0", 0.5), (0.7, "#FFE07A", 0.18), (1, "#FFE07A", 0)], 0.5, 0.15, 0.7)
        s.add(el("path", d=bell, fill=warm))
        for x in (90, 150, 290, 350):
            s.add(el("path", d="M%d 212 q14 22 0 44 q-14 22 0 44" % x, fill="none", stroke="#FFFFFF", stroke_width=6,
                     stroke_linecap="round", opacity=0.75))
        for (x, y, r) in ((76, 330, 12), (368, 300, 10), (340, 380, 8), (110, 390, 7)):
            s.add(el("path", d=sparkle(x, y, r), fill="#FFFFFF", stroke=outline(S.LEMON), stroke_width=1.5))
    # glass shine
    s.add(el("path", d="M60 200 V340", stroke="#FFFFFF", stroke_width=10, stroke_linecap="round", opacity=0.55))
    s.add(el("path", d="M380 210 V250", stroke="#FFFFFF", stroke_width=7, stroke_linecap="round", opacity=0.5))
    # hanging arm
    s.add(blob(s, rrect(198, -30, 44, 96, 14), S.LILAC, sw=3.5, shadow=False, gloss=(210, 20, 4, 20, 0)))
    # hood
    hood = rrect(20, 44, 400, 150, 66)
    eyes = S.face(220, 112, 64, closed=not on, mouth="smile" if on else "w")
    hearts = el("path", d=heart(72, 118, 26), fill=S.PINK, stroke=outline(S.PINK), stroke_width=2) + el(
        "path", d=heart(368, 118, 26), fill=S.PINK, stroke=outline(S.PINK), stroke_width=2)
    s.add(blob(s, hood, S.LILAC, sw=4, shadow=sh, gloss=(140, 66, 80, 14, -4), extra=eyes + hearts))
    # indicator light
    lamp_c = "#7FE0A0" if on else "#E9C8D8"
    if on:
        s.add(el("circle", cx=300, cy=78, r=18, fill="#C9FFD9", opacity=0.7, filter=s.blur(4)))
    s.add(el("circle", cx=300, cy=78, r=10, fill=s.lit(lamp_c), stroke=outline(lamp_c), stroke_width=2.5))
    # lamp strip under the hood
    strip_c = "#FFE98F" if on else "#EFE8F5"
    if on:
        s.add(el("rect", x=60, y=170, width=320, height=34, rx=17, fill="#FFF6C0", opacity=0.8, filter=s.blur(6)))
    s.add(blob(s, rrect(62, 174, 316, 24, 12), strip_c, sw=3, shadow=False))
    # the knob's plate: a dial with its timer range from 0 (up) to 90 degrees (right)
    s.add(el("circle", cx=kx, cy=ky, r=58, fill=s.lit(S.CREAM), stroke=outline(S.LILAC), stroke_width=4,
             filter=sh))
    arc = "M%s %s A50 50 0 0 1 %s %s" % (fmt(kx), fmt(ky - 50), fmt(kx + 50), fmt(ky))
    s.add(el("path", d=arc, fill="none", stroke=S.LEMON if not on else "#FFC94D", stroke_width=8,
             stroke_linecap="round"))
    for a in range(-90, 1, 30):
        r0, r1 = 44, 54
        ca, sa = math.cos(math.radians(a)), math.sin(math.radians(a))
        s.add(el("line", x1=kx + r0 * ca, y1=ky + r0 * sa, x2=kx + r1 * ca, y2=ky + r1 * sa,
                 stroke=outline(S.LEMON), stroke_width=3, stroke_linecap="round"))


def knob(s):
    cx, cy = 45.0, 44.0
    n = 12
    pts = []
    for i in range(n * 2):
        a = math.radians(i * 180.0 / n)
        r = 38 if i % 2 == 0 else 34
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    s.add(blob(s, S.rounded_poly(pts, 5), S.ROSE, sw=3.5, shadow=s.shadow(dy=3, blur=2.5, opacity=0.2),
               gloss=(cx - 12, cy - 16, 14, 7, -20)))
    s.add(el("circle", cx=cx, cy=cy, r=25, fill=s.lit(S.PINK), stroke=outline(S.ROSE), stroke_width=2.5))
    # the pointer: points straight up at rotation 0
    s.add(el("path", d=rrect(cx - 6, cy - 33, 12, 36, 6), fill="#FFFFFF", stroke=outline(S.ROSE), stroke_width=2.5))
    s.add(el("circle", cx=cx, cy=cy - 26, r=3.5, fill=S.ROSE))
    s.add(el("circle", cx=cx, cy=cy, r=6, fill="#FFFFFF", stroke=outline(S.ROSE), stroke_width=2))


# ---- towels on the drying step's tray (300 x 130) ------------------------------------------------------

def towels(s):
    """Two folded salon towels, one on the other, with a little flower on top: the tray is not empty
    while the nail dries."""
    w, h = s.w, s.h
    sh = s.shadow(dy=5, blur=4, opacity=0.18)

    def towel(x0, y0, tw, th, color, stripe):
        body = rrect(x0, y0, tw, th, 16)
        fold = el("path", d="M%s %s Q%s %s %s %s" % tuple(fmt(float(v)) for v in (
            x0 + 10, y0 + th * 0.42, x0 + tw / 2, y0 + th * 0.52, x0 + tw - 10, y0 + th * 0.42)),
            fill="none", stroke=outline(color), stroke_width=2.5, opacity=0.45, stroke_linecap="round")
        band = "".join(el("rect", x=x0 + tw * f, y=y0 + 2, width=9, height=th - 4, fill=stripe, opacity=0.75)
                       for f in (0.12, 0.16))
        clip = s.clip(el("path", d=body))
        terry = s.pattern(8, 8, el("circle", cx=2, cy=2, r=1.1, fill="#FFFFFF") + el("circle", cx=6, cy=6, r=1.1,
                                                                                    fill="#FFFFFF"))
        inner = '<g clip-path="%s">%s%s</g>' % (clip, band, el("rect", x=x0, y=y0, width=tw, height=th, fill=terry,
                                                                   opacity=0.35))
        # the folded layers, seen at the right end
        layers = "".join(el("path", d="M%s %s Q%s %s %s %s" % tuple(fmt(float(v)) for v in (
            x0 + tw - 4, y0 + th * f, x0 + tw - 18, y0 + th * f + 2, x0 + tw - 30, y0 + th * f)),
            fill="none", stroke=outline(color), stroke_width=2, opacity=0.4, stroke_linecap="round")
            for f in (0.3, 0.62))
        return blob(s, body, color, sw=3.5, shadow=sh, gloss=(x0 + tw * 0.3, y0 + 10, tw * 0.22, 5, -3),
                    extra=inner + fold + layers)

    s.add(towel(14, 62, w - 28, 56, S.MINT, "#FFFFFF"))
    s.add(towel(34, 18, w - 68, 50, S.CREAM, S.ROSE))
    # a little flower on the top towel
    fx, fy = w - 70, 30
    petals = "".join(el("circle", cx=fx + 9 * math.cos(math.radians(a)), cy=fy + 9 * math.sin(math.radians(a)), r=7)
                     for a in range(-90, 270, 72))
    s.add(el("g", petals, fill=s.lit(S.LEMON), stroke=outline(S.LEMON), stroke_width=2))
    s.add(el("circle", cx=fx, cy=fy, r=5, fill=S.PEACH, stroke=outline(S.PEACH), stroke_width=2))


ITEMS = [
    (r"PL3_towel\.png", lambda s: towels(s)),
    (r"PL1_tool_1\.png", lambda s: clipper(s, "tool")),
    (r"PL1_tool_use_1\.png", lambda s: clipper(s, "open")),
    (r"PL1_tool_use_1_1\.png", lambda s: clipper(s, "snip")),
    (r"PL1_tool_2\.png", lambda s: spray_bottle(s)),
    (r"PL1_tool_3\.png", lambda s: sponge(s)),
    (r"PL1_glow\.png", lambda s: glow(s)),
    (r"PL1_nail_cut_part\.png", lambda s: clipping(s)),
    (r"particle_star\.png", lambda s: particle_star(s)),
    (r"particle_mist\.png", lambda s: particle_mist(s)),
    (r"particle_confetti\.png", lambda s: particle_confetti(s)),
    (r"PL3_nail_dryer_off\.png", lambda s: dryer(s, False)),
    (r"PL3_nail_dryer_onn\.png", lambda s: dryer(s, True)),
    (r"PL3_button\.png", lambda s: knob(s)),
]
