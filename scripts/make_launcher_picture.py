#!/usr/bin/env python3
"""Draws the launcher's picture (320 x 346, baseline JPEG) into pictures/launcher.jpg.

Our own picture: the upper half stands for the unmodded game, the lower half for the game
played through the host. Drawn with the standard library into a PPM, then encoded by cjpeg
(Debian's libjpeg-turbo-progs) as a baseline JPEG. Deterministic.

Usage: make_launcher_picture.py [output.jpg]
"""

import math
import os
import random
import subprocess
import sys
import tempfile

from make_about_picture import FONT

WIDTH, HEIGHT = 320, 346
SPLIT = 173  # where the lower half's art begins


def blend(dst, src, alpha):
    return tuple(int(round(d + (s - d) * alpha)) for d, s in zip(dst, src))


def canvas_with_gradients():
    rows = []
    for y in range(HEIGHT):
        if y < SPLIT:
            t = y / (SPLIT - 1)
            c = blend((30, 34, 60), (12, 12, 24), t)  # cold night: the plain game
        else:
            t = (y - SPLIT) / (HEIGHT - SPLIT - 1)
            c = blend((90, 22, 18), (14, 6, 8), t)  # embers: the modded game
        rows.append([c] * WIDTH)
    return [list(r) for r in rows]


def glow(canvas, cx, cy, radius, colour, strength):
    for y in range(max(0, cy - radius), min(HEIGHT, cy + radius + 1)):
        for x in range(max(0, cx - radius), min(WIDTH, cx + radius + 1)):
            d = math.hypot(x - cx, y - cy) / radius
            if d < 1.0:
                canvas[y][x] = blend(canvas[y][x], colour, strength * (1.0 - d) ** 2)


def text(canvas, s, y, scale, colour, shadow):
    x0 = (WIDTH - (len(s) * 6 * scale - scale)) // 2
    for dx, dy, col in ((scale // 2 + 1, scale // 2 + 1, shadow), (0, 0, colour)):
        x = x0 + dx
        for ch in s:
            for gy, row in enumerate(FONT[ch]):
                for gx, bit in enumerate(row):
                    if bit != "1":
                        continue
                    for py in range(scale):
                        for px in range(scale):
                            cx, cy = x + gx * scale + px, y + dy + gy * scale + py
                            if 0 <= cx < WIDTH and 0 <= cy < HEIGHT:
                                canvas[cy][cx] = col
            x += 6 * scale


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "pictures", "launcher.jpg")
    rng = random.Random(4101)
    canvas = canvas_with_gradients()
    glow(canvas, 160, 80, 120, (90, 110, 200), 0.45)
    glow(canvas, 160, 260, 130, (230, 90, 30), 0.55)
    for _ in range(60):  # stars above, sparks below
        x, y = rng.randrange(WIDTH), rng.randrange(HEIGHT)
        colour = (200, 210, 255) if y < SPLIT else (255, 180, 80)
        glow(canvas, x, y, rng.choice((2, 3, 4)), colour, 0.9)
    for x in range(WIDTH):  # the seam between the halves
        canvas[SPLIT - 1][x] = (0, 0, 0)
        canvas[SPLIT][x] = (200, 150, 90)
    text(canvas, "THORNWAKE", 50, 5, (220, 228, 255), (10, 10, 30))
    text(canvas, "CINDERFALL", 100, 3, (190, 200, 240), (10, 10, 30))
    text(canvas, "QUORVANE", 225, 6, (255, 226, 170), (60, 10, 10))
    text(canvas, "MODDED", 285, 3, (240, 200, 160), (40, 8, 8))

    ppm = bytearray(b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT))
    for row in canvas:
        for r, g, b in row:
            ppm += bytes((r, g, b))
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    with tempfile.NamedTemporaryFile(suffix=".ppm") as f:
        f.write(ppm)
        f.flush()
        subprocess.run(["cjpeg", "-baseline", "-quality", "90", "-outfile", out, f.name], check=True)


if __name__ == "__main__":
    main()
