"""What the picture scripts share: a PNG writer, colour blending, a soft glow and a small
block font drawn into a canvas (a list of rows of (r, g, b) tuples). Standard library only.
"""

import math
import os
import struct
import zlib

# 5 x 7 block glyphs, one string of five bits per row.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    ":": ["00000", "00100", "00100", "00000", "00100", "00100", "00000"],
    " ": ["00000"] * 7,
}


def png(width, height, raw, alpha):
    """A PNG file of 8-bit RGB (alpha false) or RGBA rows; raw holds each row with its filter
    byte in front."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def write_png(path, width, height, raw, alpha):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png(width, height, raw, alpha))


def canvas_rows(canvas):
    """The canvas's RGB rows, each with the filter byte none in front."""
    raw = bytearray()
    for row in canvas:
        raw.append(0)
        for r, g, b in row:
            raw += bytes((r, g, b))
    return bytes(raw)


def blend(dst, src, alpha):
    return tuple(int(round(d + (s - d) * alpha)) for d, s in zip(dst, src))


def glow(canvas, cx, cy, radius, colour, strength):
    height, width = len(canvas), len(canvas[0])
    for y in range(max(0, cy - radius), min(height, cy + radius + 1)):
        for x in range(max(0, cx - radius), min(width, cx + radius + 1)):
            d = math.hypot(x - cx, y - cy) / radius
            if d < 1.0:
                canvas[y][x] = blend(canvas[y][x], colour, strength * (1.0 - d) ** 2)


def text(canvas, s, x, y, scale, colour, shadow=None):
    """s in FONT at (x, y), each glyph pixel a scale x scale square; a shadow, when given,
    lies half a glyph pixel and one more down and right, beneath the text."""
    height, width = len(canvas), len(canvas[0])
    if shadow:
        text(canvas, s, x + scale // 2 + 1, y + scale // 2 + 1, scale, shadow)
    for ch in s:
        for gy, row in enumerate(FONT[ch]):
            for gx, bit in enumerate(row):
                if bit != "1":
                    continue
                for py in range(scale):
                    for px in range(scale):
                        cx, cy = x + gx * scale + px, y + gy * scale + py
                        if 0 <= cx < width and 0 <= cy < height:
                            canvas[cy][cx] = colour
        x += 6 * scale


def text_width(s, scale):
    return len(s) * 6 * scale - scale
