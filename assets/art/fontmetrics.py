"""How wide a line of text is in a TrueType font: the advances of its glyphs and the font's kerning pairs.

The words on the host's pictures are set by rsvg-convert, which finds fonts through fontconfig; this
module measures with the same file fontconfig picks, so a line can be made smaller before it is drawn
when a language needs more room than the picture has. Standard library only.
"""
import functools
import struct
import subprocess

FALLBACK = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def font_file(family, bold):
    """The file fontconfig gives for the family (what rsvg-convert draws with)."""
    pattern = family + (":bold" if bold else "")
    try:
        out = subprocess.run(["fc-match", "-f", "%{file}", pattern], capture_output=True, text=True, check=True)
        if out.stdout:
            return out.stdout
    except (OSError, subprocess.CalledProcessError):
        pass
    return FALLBACK


class Font:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        tables = {}
        count = struct.unpack(">H", data[4:6])[0]
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
            tables[tag.decode("latin-1")] = data[offset:offset + length]
        self.path = path
        self.units = struct.unpack(">H", tables["head"][18:20])[0]
        self.ascender, self.descender = struct.unpack(">hh", tables["hhea"][4:8])
        metrics = struct.unpack(">H", tables["hhea"][34:36])[0]
        hmtx = tables["hmtx"]
        self._advances = [struct.unpack(">H", hmtx[4 * i:4 * i + 2])[0] for i in range(metrics)]
        self._cmap = _cmap(tables["cmap"])
        self._kern = _kern(tables.get("kern", b""))

    def glyph(self, char):
        return self._cmap.get(ord(char), 0)

    def has(self, char):
        return ord(char) in self._cmap

    def has_code(self, code):
        return code in self._cmap

    def advance(self, code, size):
        """The advance of the glyph of code point `code` at `size` pixels (no kerning)."""
        g = self._cmap.get(code, 0)
        return self._advances[min(g, len(self._advances) - 1)] * (size / self.units)

    def width(self, text, size):
        """The advance width of `text` at `size` pixels, kerning included."""
        total = 0
        prev = None
        for ch in text:
            g = self.glyph(ch)
            total += self._advances[min(g, len(self._advances) - 1)]
            if prev is not None:
                total += self._kern.get((prev, g), 0)
            prev = g
        return total * size / float(self.units)


@functools.lru_cache(maxsize=None)
def load(family="DejaVu Sans", bold=True):
    return Font(font_file(family, bold))


def _cmap(cmap):
    """Code point -> glyph index from the Unicode format 4 subtable."""
    count = struct.unpack(">H", cmap[2:4])[0]
    for i in range(count):
        platform, encoding, offset = struct.unpack(">HHI", cmap[4 + 8 * i:12 + 8 * i])
        if (platform, encoding) not in ((3, 1), (0, 3)) or struct.unpack(">H", cmap[offset:offset + 2])[0] != 4:
            continue
        sub = cmap[offset:]
        segs = struct.unpack(">H", sub[6:8])[0] // 2
        ends = struct.unpack(">%dH" % segs, sub[14:14 + 2 * segs])
        starts = struct.unpack(">%dH" % segs, sub[16 + 2 * segs:16 + 4 * segs])
        deltas = struct.unpack(">%dh" % segs, sub[16 + 4 * segs:16 + 6 * segs])
        range_at = 16 + 6 * segs
        ranges = struct.unpack(">%dH" % segs, sub[range_at:range_at + 2 * segs])
        out = {}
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
                    out[c] = g
        return out
    raise SystemExit("fontmetrics: the font has no Unicode character map")


def _kern(kern):
    """(left glyph, right glyph) -> adjustment, from the format 0 subtables of a 'kern' table."""
    pairs = {}
    if len(kern) < 4:
        return pairs
    version, count = struct.unpack(">HH", kern[:4])
    if version != 0:
        return pairs
    at = 4
    for _ in range(count):
        _, length, coverage = struct.unpack(">HHH", kern[at:at + 6])
        if coverage >> 8 == 0 and coverage & 1:   # format 0, horizontal
            n = struct.unpack(">H", kern[at + 6:at + 8])[0]
            for i in range(n):
                left, right, value = struct.unpack(">HHh", kern[at + 14 + 6 * i:at + 20 + 6 * i])
                pairs[(left, right)] = value
        at += length
    return pairs
