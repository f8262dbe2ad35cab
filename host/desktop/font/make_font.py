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
Standard library only; the advances are read from the font's own tables.
"""
import argparse
import os
import struct
import subprocess
import sys
from xml.sax.saxutils import escape

SIZE = 28
PAD = 3
SHEET_WIDTH = 1024
RANGES = [(0x20, 0x7E), (0xA0, 0xFF), (0x100, 0x17F), (0x386, 0x3CE), (0x400, 0x45F),
          (0x2026, 0x2026), (0x203A, 0x203A), (0x25A1, 0x25A1)]


def tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    out = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        out[tag.decode("latin-1")] = data[offset:offset + length]
    return out


def cmap_format4(cmap):
    count = struct.unpack(">H", cmap[2:4])[0]
    for i in range(count):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
        if (platform, encoding) in ((3, 1), (0, 3)) and struct.unpack(">H", cmap[offset:offset + 2])[0] == 4:
            sub = cmap[offset:]
            segs = struct.unpack(">H", sub[6:8])[0] // 2
            ends = struct.unpack(">%dH" % segs, sub[14:14 + 2 * segs])
            starts = struct.unpack(">%dH" % segs, sub[16 + 2 * segs:16 + 4 * segs])
            deltas = struct.unpack(">%dh" % segs, sub[16 + 4 * segs:16 + 6 * segs])
            range_at = 16 + 6 * segs
            ranges = struct.unpack(">%dH" % segs, sub[range_at:range_at + 2 * segs])
            mapping = {}
            for s in range(segs):
                for c in range(starts[s], ends[s] + 1):
                    if c == 0xFFFF:
                        continue
                    if ranges[s] == 0:
                        g = (c + deltas[s]) & 0xFFFF
                    else:
                        at = range_at + 2 * s + ranges[s] + 2 * (c - starts[s])
                        g = struct.unpack(">H", sub[at:at + 2])[0]
                        if g:
                            g = (g + deltas[s]) & 0xFFFF
                    if g:
                        mapping[c] = g
            return mapping
    raise SystemExit("make_font: the font has no Unicode character map")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--font", required=True)
    ap.add_argument("--rsvg", required=True)
    ap.add_argument("--out", required=True)
    a = ap.parse_args()
    data = open(a.font, "rb").read()
    t = tables(data)
    units = struct.unpack(">H", t["head"][18:20])[0]
    ascender, descender = struct.unpack(">hh", t["hhea"][4:8])
    metrics = struct.unpack(">H", t["hhea"][34:36])[0]
    advances = [struct.unpack(">H", t["hmtx"][4 * i:4 * i + 2])[0] for i in range(metrics)]
    cmap = cmap_format4(t["cmap"])
    scale = SIZE / units
    ascent = int(round(ascender * scale))
    descent = int(round(-descender * scale))
    cell_h = ascent + descent + 2 * PAD

    glyphs = []
    for lo, hi in RANGES:
        for c in range(lo, hi + 1):
            if c in cmap:
                g = cmap[c]
                adv = advances[min(g, metrics - 1)] * scale
                glyphs.append((c, adv))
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
