#!/usr/bin/env python3
"""Draws the desktop host's glyph sheet: the letters of folder names, for the "Saved" card.

The engine draws pictures, not text; a folder name is only known on the player's machine, so its
letters come from one sheet of glyphs drawn here at build time (DejaVu Sans Bold, white, tinted when
drawn): Latin with its accents, Greek and Cyrillic, and a few signs. Writes

  host_font.png   the glyphs, packed in rows
  host_font.txt   "size S ascent A descent D" then one line per glyph:
                  "CODEPOINT X Y W H ADVANCE" (cell in the sheet, origin top left; the glyph's pen
                  position is PAD pixels right of the cell's left edge, on the line ASCENT + PAD
                  below its top; ADVANCE in pixels)

Usage: make_font.py --font FILE.ttf --rsvg rsvg-convert --out DIR
Standard library only; the advances are read from the font's own tables (assets/art/fontmetrics.py).
"""
import argparse
import os
import subprocess
import sys
from xml.sax.saxutils import escape

# The font's tables are read by the same module that measures the words on the game's pictures.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "assets", "art"))
import fontmetrics  # noqa: E402

SIZE = 28
PAD = 3
SHEET_WIDTH = 1024
RANGES = [(0x20, 0x7E), (0xA0, 0xFF), (0x100, 0x17F), (0x386, 0x3CE), (0x400, 0x45F),
          (0x2026, 0x2026), (0x203A, 0x203A), (0x25A1, 0x25A1)]



def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--font", required=True)
    ap.add_argument("--rsvg", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    font = fontmetrics.Font(a.font)
    scale = SIZE / font.units
    ascent = int(round(font.ascender * scale))
    descent = int(round(-font.descender * scale))
    cell_h = ascent + descent + 2 * PAD

    glyphs = []
    for lo, hi in RANGES:
        for c in range(lo, hi + 1):
            if font.has_code(c):
                glyphs.append((c, font.advance(c, SIZE)))
    x = y = 0
    placed = []
    for c, adv in glyphs:
        w = int(adv + 0.999) + 2 * PAD
        if x + w > SHEET_WIDTH:
            x, y = 0, y + cell_h
        placed.append((c, x, y, w, cell_h, adv))
        x += w
    height = y + cell_h

    family = "DejaVu Sans"
    svg = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">' % (SHEET_WIDTH, height)]
    for c, gx, gy, w, h, adv in placed:
        if c == 0x20 or c == 0xA0:
            continue
        svg.append('<text x="%d" y="%d" font-family="%s" font-weight="bold" font-size="%d" fill="#FFFFFF">%s</text>'
                   % (gx + PAD, gy + PAD + ascent, family, SIZE, escape(chr(c))))
    svg.append("</svg>")
    os.makedirs(a.out, exist_ok=True)
    svg_path = os.path.join(a.out, "host_font.svg.tmp")
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write("\n".join(svg))
    subprocess.run([a.rsvg, "-o", os.path.join(a.out, "host_font.png"), svg_path], check=True)
    os.remove(svg_path)
    with open(os.path.join(a.out, "host_font.txt"), "w", encoding="ascii") as f:
        f.write("size %d ascent %d descent %d pad %d\n" % (SIZE, ascent, descent, PAD))
        for c, gx, gy, w, h, adv in placed:
            f.write("%d %d %d %d %d %.3f\n" % (c, gx, gy, w, h, adv))
    return 0


if __name__ == "__main__":
    sys.exit(main())
