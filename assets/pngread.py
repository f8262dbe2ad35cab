"""Reads the 8-bit RGBA (or RGB) non-interlaced PNG files that rsvg-convert writes, with the standard library only."""
import struct
import zlib


class Png:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError("%s: not a PNG" % path)
        pos, idat = 8, []
        while pos < len(data):
            ln, typ = struct.unpack(">I4s", data[pos:pos + 8])
            chunk = data[pos + 8:pos + 8 + ln]
            if typ == b"IHDR":
                self.w, self.h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", chunk)
                if depth != 8 or ctype not in (2, 6) or interlace:
                    raise ValueError("%s: only 8-bit RGB(A) non-interlaced PNG is read" % path)
                self.bpp = 4 if ctype == 6 else 3
            elif typ == b"IDAT":
                idat.append(chunk)
            elif typ == b"IEND":
                break
            pos += 12 + ln
        raw = zlib.decompress(b"".join(idat))
        stride = self.w * self.bpp
        rows, prev = [], bytearray(stride)
        p = 0
        for _ in range(self.h):
            ft = raw[p]
            line = bytearray(raw[p + 1:p + 1 + stride])
            p += 1 + stride
            b = self.bpp
            if ft == 1:
                for i in range(b, stride):
                    line[i] = (line[i] + line[i - b]) & 255
            elif ft == 2:
                for i in range(stride):
                    line[i] = (line[i] + prev[i]) & 255
            elif ft == 3:
                for i in range(stride):
                    left = line[i - b] if i >= b else 0
                    line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
            elif ft == 4:
                for i in range(stride):
                    a = line[i - b] if i >= b else 0
                    c = prev[i - b] if i >= b else 0
                    bb = prev[i]
                    pa, pb, pc = abs(bb - c), abs(a - c), abs(a + bb - 2 * c)
                    pr = a if pa <= pb and pa <= pc else (bb if pb <= pc else c)
                    line[i] = (line[i] + pr) & 255
            rows.append(bytes(line))
            prev = line
        self.rows = rows

    def pixel(self, x, y):
        """(r, g, b, a) at column x, row y counted from the top."""
        r = self.rows[y]
        i = x * self.bpp
        if self.bpp == 4:
            return tuple(r[i:i + 4])
        return tuple(r[i:i + 3]) + (255,)

    def alpha(self, x, y):
        return self.pixel(x, y)[3]
