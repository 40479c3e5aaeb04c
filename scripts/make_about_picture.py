#!/usr/bin/env python3
"""Draws the About box picture (601 x 377) into pictures/about.png.

Our own picture, made with the standard library only: an ember-coloured gradient, a glow,
drifting sparks and the program's name in a small block font. Deterministic, so running it
again gives the same file.

Usage: make_about_picture.py [output.png]
"""

import os
import random
import sys

from picture_drawing import blend, canvas_rows, glow, text, text_width, write_png

WIDTH, HEIGHT = 601, 377


def make_canvas():
    rows = []
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        # Dark wine at the top, near-black at the bottom, where the links sit.
        top, bottom = (74, 18, 20), (10, 6, 8)
        rows.append([blend(top, bottom, t)] * WIDTH)
    return [list(r) for r in rows]


def sparks(canvas, count, rng):
    for _ in range(count):
        x = rng.randrange(WIDTH)
        y = rng.randrange(HEIGHT - 40)
        r = rng.choice((1, 1, 1, 2, 2, 3))
        colour = rng.choice(((255, 170, 60), (255, 120, 40), (255, 220, 140)))
        glow(canvas, x, y, r * 3, colour, 0.9)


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
    write_png(out, WIDTH, HEIGHT, canvas_rows(canvas), alpha=False)


if __name__ == "__main__":
    main()
