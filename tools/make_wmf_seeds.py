#!/usr/bin/env python3
"""Writes the seed pages of the renderer's fuzz target.

Each seed is a small placeable metafile that exercises one group of
records (mapping modes, pens and lines, brushes and shapes, text, bitmaps,
clipping and saved states), plus a few damaged ones, so that the fuzzer
starts from inputs that reach deep into the player. The demo's own pages
(examples/demo.sh, KQ/51.WMF and KQ/512.WMF) are committed next to them.

Usage: tools/make_wmf_seeds.py [folder]   (default fuzz/corpus/wmf_render_fuzzer)
"""

import os
import struct
import sys


def rec(function, *words, raw=b""):
    """A record: size in 16-bit words, function, then the parameters."""
    params = b"".join(struct.pack("<h" if w < 0 else "<H", w) for w in words)
    params += raw
    if len(params) % 2:
        params += b"\0"
    return struct.pack("<IH", 3 + len(params) // 2, function) + params


def colorref(r, g, b):
    return struct.pack("<I", r | g << 8 | b << 16)


def page(records, width=2000, height=1400, inch=1440, objects=8):
    """Placeable header, metafile header, the records and EOF."""
    body = b"".join(records) + rec(0x0000)
    words = (len(body) + 18) // 2
    biggest = max([9] + [struct.unpack_from("<I", r)[0] for r in records])
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, words, objects, biggest, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height,
                            inch, 0)
    checksum = 0
    for (w,) in struct.iter_unpack("<H", placeable):
        checksum ^= w
    return placeable + struct.pack("<H", checksum) + header + body


def mapping():
    return [rec(0x0103, 8),                 # SetMapMode anisotropic
            rec(0x020B, 0, 0),              # SetWindowOrg y, x
            rec(0x020C, 1400, 2000),        # SetWindowExt y, x
            rec(0x020D, 10, 10),            # SetViewportOrg
            rec(0x020E, 700, 1000)]         # SetViewportExt


def pen(style, width, rgb):
    return rec(0x02FA, style, width, 0, raw=colorref(*rgb))


def brush(style, rgb, hatch=0):
    return rec(0x02FC, style, raw=colorref(*rgb) + struct.pack("<H", hatch))


def font(height, weight, italic, face, escapement=0, charset=0):
    return rec(0x02FB, height, 0, escapement, 0, weight,
               raw=bytes([italic, 1, 0, charset, 0, 0, 0, 0]) +
               face.encode().ljust(32, b"\0"))


def lines():
    return mapping() + [
        pen(0, 0, (0, 0, 0)), rec(0x012D, 0),
        rec(0x0214, 100, 100), rec(0x0213, 100, 1900),       # MoveTo, LineTo
        pen(1, 3, (200, 0, 0)), rec(0x012D, 1),
        rec(0x0325, 4, 10, 10, 500, 600, 900, 20, 1500, 700),  # Polyline
        pen(4, 1, (0, 0, 255)), rec(0x012D, 2),
        rec(0x0104, 7), rec(0x0213, 1300, 100),               # SetROP2 xor
        rec(0x01F0, 1), rec(0x0127, 0xFFFF)]


def shapes():
    return mapping() + [
        brush(0, (255, 255, 0)), rec(0x012D, 0),
        rec(0x041B, 600, 800, 200, 100),                      # Rectangle
        brush(2, (0, 128, 0), 3), rec(0x012D, 1),
        rec(0x061C, 40, 40, 900, 1600, 500, 900),             # RoundRect
        rec(0x0418, 1300, 600, 1000, 100),                    # Ellipse
        rec(0x0817, 1000, 1900, 1300, 1000, 1300, 1900, 900, 1000),  # Arc
        rec(0x081A, 1000, 1900, 1300, 1000, 1300, 1900, 900, 1000),  # Pie
        rec(0x0106, 2),                                       # SetPolyFillMode
        rec(0x0324, 3, 100, 100, 400, 900, 800, 100),          # Polygon
        rec(0x0538, 2, 3, 4, 0, 0, 50, 50, 0, 50,              # PolyPolygon
            60, 60, 90, 60, 90, 90, 60, 90),
        rec(0x041F, 10, 10, raw=colorref(255, 0, 0)),          # SetPixel
        rec(0x061D, 0x0021, 0x00F0, 50, 50, 1200, 1700)]       # PatBlt


def text():
    title = b"Report the Goods File"
    odd = b"Caf\xe9 \x80 12"
    return mapping() + [
        font(-120, 700, 0, "Arial"), rec(0x012D, 0),
        rec(0x0209, raw=colorref(0, 0, 128)),                  # SetTextColor
        rec(0x012E, 24),                                       # baseline
        rec(0x0521, len(title), raw=title + b"\0" * (len(title) % 2) +
            struct.pack("<hh", 200, 100)),                     # TextOut
        font(100, 400, 1, "Times New Roman", 900), rec(0x012D, 1),
        rec(0x0102, 2), rec(0x0201, raw=colorref(220, 220, 220)),
        rec(0x0A32, 600, 300, len(odd), 6, 580, 280, 700, 900,  # ExtTextOut
            raw=odd + b"\0" * (len(odd) % 2) +
            struct.pack("<%dh" % len(odd), *([60] * len(odd)))),
        font(80, 400, 0, "Courier New", 0, 238), rec(0x012D, 2),
        rec(0x012E, 6),                                        # right, top
        rec(0x0A32, 900, 1900, 5, 0, raw=b"\xe8\xe9\x9a\x9e\xb9\0")]


def dib(bits, width, height, colors, rows):
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0,
                         len(rows), 2835, 2835, len(colors) // 4, 0)
    return header + colors + rows


def bitmaps():
    mono = dib(1, 8, 2, b"\0\0\0\0\xff\xff\xff\0", b"\xaa\0\0\0\x55\0\0\0")
    true = dib(24, 2, 2, b"", bytes([0, 0, 255, 0, 255, 0, 0, 0,
                                     255, 0, 0, 255, 255, 255, 0, 0]))
    return mapping() + [
        rec(0x0F43, 0x0020, 0x00CC, 2, 8, 0, 0, 400, 800, 100, 100,
            raw=mono),                                         # StretchDIBits
        rec(0x0F43, 0x0020, 0x00CC, 2, 2, 0, 0, 300, 300, 600, 1000,
            raw=true)]


def clipping():
    return mapping() + [
        rec(0x001E),                                           # SaveDC
        rec(0x0416, 1000, 1500, 200, 200),                     # IntersectClip
        rec(0x0415, 700, 900, 400, 400),                       # ExcludeClip
        brush(0, (0, 0, 0)), rec(0x012D, 0),
        rec(0x041B, 1300, 1900, 0, 0),
        rec(0x0127, 0xFFFF),                                   # RestoreDC -1
        rec(0x0626, 15, 0),                                    # Escape
        rec(0x7777, 1, 2, 3),                                  # unknown
        rec(0x041B, 300, 300, 100, 100)]


def damaged():
    good = page(lines())
    cut = good[:len(good) - 20]
    lying = bytearray(good)
    struct.pack_into("<I", lying, 22 + 18, 0x7FFFFFFF)  # first record's size
    huge = page(mapping() + [rec(0x0324, 0x7FFF, 1, 1)])
    return {"cut_short": cut, "lying_record_size": bytes(lying),
            "polygon_past_end": huge}


def main():
    root = os.path.join(os.path.dirname(__file__), "..")
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        root, "fuzz", "corpus", "wmf_render_fuzzer")
    os.makedirs(folder, exist_ok=True)
    seeds = {"lines": page(lines()), "shapes": page(shapes()),
             "text": page(text()), "bitmaps": page(bitmaps()),
             "clipping": page(clipping())}
    seeds.update(damaged())
    for name, data in seeds.items():
        with open(os.path.join(folder, name + ".wmf"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
