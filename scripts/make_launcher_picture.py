#!/usr/bin/env python3
"""Draws the launcher's picture (320 x 346, baseline JPEG) into pictures/launcher.jpg.

Our own picture: the upper half stands for the unmodded game, the lower half for the game
played through the host. Drawn with the standard library into a PPM, then encoded by cjpeg
(Debian's libjpeg-turbo-progs) as a baseline JPEG. Deterministic.

Usage: make_launcher_picture.py [output.jpg]
"""

import os
import random
import subprocess
import sys
import tempfile

from picture_drawing import blend, glow, text, text_width

WIDTH, HEIGHT = 320, 346
SPLIT = 173  # where the lower half's art begins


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


def centred(canvas, s, y, scale, colour, shadow):
    text(canvas, s, (WIDTH - text_width(s, scale)) // 2, y, scale, colour, shadow)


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
    centred(canvas, "THORNWAKE", 50, 5, (220, 228, 255), (10, 10, 30))
    centred(canvas, "CINDERFALL", 100, 3, (190, 200, 240), (10, 10, 30))
    centred(canvas, "QUORVANE", 225, 6, (255, 226, 170), (60, 10, 10))
    centred(canvas, "MODDED", 285, 3, (240, 200, 160), (40, 8, 8))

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
