#!/usr/bin/env python3
"""Writes the nine 91 x 91 pill pictures of the cheats window's pills panel.

pictures/pill_0.png is the look shown for pills without a picture of their own; 1 to 8
are the pill looks. Our own drawings: a two-tone capsule per look, anti-aliased by
supersampling. Standard library only (zlib for the PNG stream).
"""

import math
import os
import sys

from picture_drawing import png

SIZE = 91
SAMPLES = 4  # per axis

# (left colour, right colour, angle in degrees, spots) for pictures 0 to 8.
LOOKS = [
    ((150, 150, 150), (215, 215, 215), 35, True),
    ((220, 40, 40), (245, 245, 245), 35, False),
    ((40, 90, 220), (245, 245, 245), -35, False),
    ((250, 200, 30), (250, 120, 20), 35, False),
    ((40, 170, 60), (245, 245, 245), 90, False),
    ((170, 60, 200), (250, 160, 210), 0, False),
    ((30, 30, 30), (245, 245, 245), 35, True),
    ((230, 90, 30), (60, 200, 220), -35, False),
    ((240, 240, 240), (120, 200, 120), 60, True),
]

OUTLINE = (25, 25, 25)


def capsule_shade(x, y, angle, left, right, spots):
    """Colour and coverage (0 or 1) of one sample point in picture coordinates."""
    cx = cy = SIZE / 2
    a = math.radians(angle)
    # Into the capsule's frame: u along its axis, v across.
    dx, dy = x - cx, y - cy
    u = dx * math.cos(a) + dy * math.sin(a)
    v = -dx * math.sin(a) + dy * math.cos(a)
    half, radius = 24.0, 16.0
    cu = max(-half, min(half, u))
    dist = math.hypot(u - cu, v)
    if dist > radius:
        return None
    if dist > radius - 2.5:
        return OUTLINE
    if abs(u) < 1.2:
        return OUTLINE
    colour = left if u < 0 else right
    if spots and u > 0 and (round(u / 7) + round(v / 7)) % 2 == 0 and \
            math.hypot(u - 7 * round(u / 7), v - 7 * round(v / 7)) < 2.0:
        colour = tuple(c // 2 for c in colour)
    # A highlight along the upper edge gives the pill some roundness.
    shine = max(0.0, 1.0 - abs(v + radius * 0.45) / (radius * 0.3))
    return tuple(min(255, int(c + (255 - c) * 0.55 * shine)) for c in colour)


def render(look):
    left, right, angle, spots = look
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter type none
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = capsule_shade(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES,
                                      angle, left, right, spots)
                    if c is not None:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 1
            n = acc[3]
            if n == 0:
                row += bytes(4)
            else:
                row += bytes([acc[0] // n, acc[1] // n, acc[2] // n,
                              255 * n // (SAMPLES * SAMPLES)])
        rows.append(bytes(row))
    return b"".join(rows)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "pictures")
    os.makedirs(out, exist_ok=True)
    for index, look in enumerate(LOOKS):
        with open(os.path.join(out, "pill_%d.png" % index), "wb") as f:
            f.write(png(SIZE, SIZE, render(look), alpha=True))


if __name__ == "__main__":
    main()
