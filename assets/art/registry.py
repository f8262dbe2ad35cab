"""Maps every image name of the manifest to the function that draws it.

Each art module lists (pattern, function) pairs in ITEMS; a pattern is a regular expression matched
against the whole file name, and its groups are passed to the function as integers where they are
numbers. A function draws on the Svg it is given (already sized from the manifest).
"""
import re

from . import svg
from . import ui, hands, tools, stickers, people, host, words

_TABLE = []
for _mod in (ui, hands, tools, stickers, people, host, words):
    for _pat, _fn in _mod.ITEMS:
        _TABLE.append((re.compile(_pat + r"\Z"), _fn))


def _arg(g):
    return int(g) if g is not None and g.isdigit() else g


def draw(name, w, h):
    hits = [(rx, fn) for rx, fn in _TABLE if rx.match(name)]
    if not hits:
        raise SystemExit("no drawing for %s" % name)
    if len(hits) > 1:
        raise SystemExit("more than one drawing matches %s" % name)
    rx, fn = hits[0]
    m = rx.match(name)
    s = svg.Svg(w, h)
    fn(s, *[_arg(g) for g in m.groups()])
    return s.text()
