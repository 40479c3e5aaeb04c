#!/usr/bin/env python3
"""Draws the About box picture (601 x 377) into pictures/about.png.

Our own picture, made with the standard library only: an ember-coloured gradient, a glow,
drifting sparks and the program's name in a small block font. Deterministic, so running it
again gives the same file.

Usage: make_about_picture.py [output.png]
"""

import math
import os
import random
import struct
import sys
import zlib

WIDTH, HEIGHT = 601, 377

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


def blend(dst, src, alpha):
    return tuple(int(round(d + (s - d) * alpha)) for d, s in zip(dst, src))


def make_canvas():
    rows = []
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        # Dark wine at the top, near-black at the bottom, where the links sit.
        top, bottom = (74, 18, 20), (10, 6, 8)
        rows.append([blend(top, bottom, t)] * WIDTH)
    return [list(r) for r in rows]


def glow(canvas, cx, cy, radius, colour, strength):
    for y in range(max(0, cy - radius), min(HEIGHT, cy + radius + 1)):
        for x in range(max(0, cx - radius), min(WIDTH, cx + radius + 1)):
            d = math.hypot(x - cx, y - cy) / radius
            if d < 1.0:
                canvas[y][x] = blend(canvas[y][x], colour, strength * (1.0 - d) ** 2)


def sparks(canvas, count, rng):
    for _ in range(count):
        x = rng.randrange(WIDTH)
        y = rng.randrange(HEIGHT - 40)
        r = rng.choice((1, 1, 1, 2, 2, 3))
        colour = rng.choice(((255, 170, 60), (255, 120, 40), (255, 220, 140)))
        glow(canvas, x, y, r * 3, colour, 0.9)


def text(canvas, s, x, y, scale, colour, shadow=None):
    if shadow:
        text(canvas, s, x + scale // 2 + 1, y + scale // 2 + 1, scale, shadow)
    for ch in s:
        glyph = FONT[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit != "1":
                    continue
                for py in range(scale):
                    for px in range(scale):
                        cx, cy = x + gx * scale + px, y + gy * scale + py
                        if 0 <= cx < WIDTH and 0 <= cy < HEIGHT:
                            canvas[cy][cx] = colour
        x += 6 * scale


def text_width(s, scale):
    return len(s) * 6 * scale - scale


def write_png(path, canvas):
    raw = bytearray()
    for row in canvas:
        raw.append(0)  # filter: none
        for r, g, b in row:
            raw += bytes((r, g, b))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "pictures", "about.png")
    rng = random.Random(1106)
    canvas = make_canvas()
    glow(canvas, 300, 150, 230, (200, 70, 30), 0.55)
    glow(canvas, 300, 150, 90, (255, 180, 90), 0.35)
    sparks(canvas, 90, rng)

    title, sub1, sub2 = "QUORVANE", "HOST AND MODDING SHELL", "FOR THORNWAKE: CINDERFALL"
    text(canvas, title, (WIDTH - text_width(title, 9)) // 2, 90, 9, (255, 226, 170), (60, 10, 10))
    text(canvas, sub1, (WIDTH - text_width(sub1, 3)) // 2, 190, 3, (240, 200, 160), (40, 8, 8))
    text(canvas, sub2, (WIDTH - text_width(sub2, 3)) // 2, 220, 3, (240, 200, 160), (40, 8, 8))
    write_png(out, canvas)


if __name__ == "__main__":
    main()
