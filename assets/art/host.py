"""Pictures for the desktop host's own dialogs and the desktop icon."""
import math

from . import svg as S
from .svg import el, fmt, blob, rrect, heart, star, sparkle, lighten, darken, outline
from . import ui
from .icons import icon


def app_icon(s):
    w = s.w
    d = rrect(8, 8, w - 16, w - 18, 56)
    s.add(blob(s, d, S.PINK, sw=6, fill=s.radial([(0, "#FFF3FA"), (0.7, "#FFC4E1"), (1, "#F6A8D6")], 0.4, 0.3, 0.8),
               shadow=s.shadow(dy=6, blur=5, opacity=0.2)))
    pat = s.pattern(40, 40, el("path", d=heart(10, 10, 10), fill="#FFFFFF") + el("circle", cx=30, cy=30, r=3,
                                                                               fill="#FFFFFF"))
    s.add(el("path", d=d, fill=pat, opacity=0.5))
    s.add(ui.polish_bottle(s, w / 2.0, w * 0.84, w * 0.42, w * 0.66, S.ROSE, S.LILAC, heart_label=False))
    s.add(S.face(w / 2.0, w * 0.66, w * 0.12))
    for (x, y, r, c) in ((0.2, 0.24, 0.09, S.LEMON), (0.8, 0.3, 0.07, S.SKY), (0.78, 0.7, 0.05, S.LEMON)):
        s.add(el("path", d=sparkle(w * x, w * y, w * r), fill=lighten(c, 0.2), stroke=outline(c), stroke_width=3,
                 stroke_linejoin="round"))


def dialog(s):
    w, h = s.w, s.h
    d = rrect(10, 8, w - 20, h - 22, 40)
    s.add(blob(s, d, S.PINK, sw=5, fill=s.linear([(0, "#FFFFFF"), (1, "#FFF1F7")]),
               shadow=s.shadow(dy=8, blur=7, opacity=0.2)))
    band = rrect(10, 8, w - 20, 70, 40)
    clip = s.clip(el("path", d=d))
    s.add('<g clip-path="%s">%s%s</g>' % (clip, el("rect", x=0, y=0, width=w, height=74,
                                                  fill=s.linear([(0, "#FFC6E2"), (1, S.PINK)])),
                                          "".join(el("path", d=heart(x, 40, 16), fill="#FFFFFF", opacity=0.6)
                                                  for x in range(40, w, 60))))
    s.add(el("path", d=d, fill="none", stroke=outline(S.PINK), stroke_width=5))
    s.add(el("path", d=rrect(28, 92, w - 56, h - 130, 26), fill="none", stroke=lighten(S.PINK, 0.4), stroke_width=3,
             stroke_dasharray="2 10", stroke_linecap="round"))
    del band


def spinner(s):
    w = s.w
    c = w / 2.0
    for i in range(8):
        a = math.radians(-90 + i * 45)
        col = [S.ROSE, S.PINK, S.LILAC, S.SKY, S.MINT, S.LEMON, S.PEACH, S.PINK][i]
        r = 7 + i * 0.9
        s.add(el("circle", cx=c + 32 * math.cos(a), cy=c + 32 * math.sin(a), r=r, fill=s.lit(col),
                 stroke=outline(col), stroke_width=2, opacity=0.35 + i * 0.09))


def banner(s):
    w, h = s.w, s.h
    s.add(el("rect", x=0, y=0, width=w, height=h, fill=s.linear([(0, "#FFE3F1"), (1, "#FFD0E6")])))
    pat = s.pattern(44, 44, el("rect", x=0, y=0, width=22, height=44, fill="#FFFFFF"), transform="rotate(30)")
    s.add(el("rect", x=0, y=0, width=w, height=h, fill=pat, opacity=0.35))
    s.add(el("rect", x=0, y=0, width=w, height=6, fill=S.ROSE, opacity=0.6))
    s.add(el("rect", x=0, y=h - 6, width=w, height=6, fill=S.ROSE, opacity=0.6))
    cols = [S.ROSE, S.SKY, S.LEMON, S.LILAC, S.MINT, S.PEACH]
    for i in range(9):
        x = 50 + i * 84
        if i % 2 == 0:
            s.add(ui.polish_bottle(s, x, h - 12, 30, 62, cols[i % 6], cols[(i + 3) % 6]))
        else:
            s.add(blob(s, heart(x, h / 2.0, 34), cols[i % 6], sw=2.5, gloss=(x - 6, h / 2.0 - 8, 5, 3)))
            s.add(el("path", d=sparkle(x + 26, 22, 8), fill="#FFFFFF", stroke=outline(S.LEMON), stroke_width=1.5))


ITEMS = [
    (r"veltroma\.png", lambda s: app_icon(s)),
    (r"host_dialog\.png", lambda s: dialog(s)),
    (r"host_yes\.png", lambda s: ui.round_button(s, "#7FD6A4", "tick", 0.56)),
    (r"host_no\.png", lambda s: ui.round_button(s, "#FF7A9C", "cross", 0.5)),
    (r"host_spinner\.png", lambda s: spinner(s)),
    (r"host_banner\.png", lambda s: banner(s)),
    (r"host_star\.png", lambda s: s.add(blob(s, star(48, 51, 42, 20, round_=7), S.GOLD, sw=3.5,
                                             gloss=(36, 34, 8, 5, -30), extra=S.face(48, 56, 20)))),
    (r"host_later\.png", lambda s: ui.round_button(s, S.SKY, "clock", 0.6)),
]
