#!/usr/bin/env python3
"""Writes the fourteen 30 x 14 room icons of the room map (the main window's room icon list).

pictures/room_icon_N.png, N = 0 arcade (a die), 1 boss (a skull), 2 boss challenge (a red
sword), 3 challenge (a white sword), 4 curse (a dark pentacle), 5 item room (a crown), 6 library
(a book), 7 mini-boss mark (a grey skull), 8 sacrifice (a spike), 9 secret (a question mark),
10 shop (a coin), 11 top secret (a grey question mark), 12 hover mark (green corner brackets),
13 selection mark (a red frame).

Our own drawings, RGBA with a transparent background, anti-aliased by supersampling. The room
icons 0 to 11 keep off the tile's outer two pixels, so that the tile's own colour shows there;
the two marks 12 and 13 sit on the tile's edge. Standard library only (zlib for the PNG stream).
"""

import math
import os
import sys

from picture_drawing import png

W, H = 30, 14
SAMPLES = 4  # per axis
CX, CY = W / 2, H / 2


def inside_circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_box(x, y, x0, y0, x1, y1):
    return x0 <= x < x1 and y0 <= y < y1


def inside_polygon(x, y, points):
    hit = False
    n = len(points)
    for i in range(n):
        (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
        if (ya > y) != (yb > y) and x < (xb - xa) * (y - ya) / (yb - ya) + xa:
            hit = not hit
    return hit


def near_segment(x, y, a, b, width):
    (xa, ya), (xb, yb) = a, b
    dx, dy = xb - xa, yb - ya
    t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (xa + t * dx), y - (ya + t * dy)) <= width / 2


# Each shape gives the colour of one sample point (x, y in pixels of the 30 x 14 picture), or
# None where it leaves the picture transparent.

def die(x, y):
    if not inside_box(x, y, 9, 3, 21, 11.5) or inside_box(x, y, 9, 3, 9.6, 3.6):
        return None
    for px, py in ((12, 5.3), (15, 7.25), (18, 9.2), (12, 9.2), (18, 5.3)):
        if inside_circle(x, y, px, py, 1.05):
            return (30, 30, 30)
    if not inside_box(x, y, 9.8, 3.8, 20.2, 10.7):
        return (40, 40, 40)
    return (240, 240, 240)


def skull(light, dark):
    def shape(x, y):
        head = inside_circle(x, y, CX, 6.2, 3.8)
        jaw = inside_box(x, y, CX - 2.4, 8, CX + 2.4, 11.3)
        if not (head or jaw):
            return None
        if inside_circle(x, y, CX - 1.6, 6.2, 1.1) or inside_circle(x, y, CX + 1.6, 6.2, 1.1):
            return dark
        if jaw and y > 9.4 and int(x * 2) % 3 == 0:
            return dark
        return light
    return shape


def sword(blade):
    def shape(x, y):
        if near_segment(x, y, (9, 10.5), (11.8, 7.7), 1.6):
            return (110, 70, 40)  # grip
        if near_segment(x, y, (10, 6.3), (13.3, 9.6), 1.4):
            return (200, 170, 60)  # guard
        if near_segment(x, y, (12, 8), (20.5, 3.5), 1.9):
            return blade
        return None
    return shape


def pentacle(x, y):
    ring = abs(math.hypot(x - CX, y - CY) - 4.3) <= 0.55
    points = [(CX + 4.0 * math.sin(k * 4 * math.pi / 5), CY - 4.0 * math.cos(k * 4 * math.pi / 5))
              for k in range(5)]
    star = any(near_segment(x, y, points[k], points[(k + 1) % 5], 0.8) for k in range(5))
    if ring or star:
        return (150, 40, 170)
    return None


def crown(x, y):
    outline = [(9, 11), (9, 4.5), (12, 7.5), (15, 3.2), (18, 7.5), (21, 4.5), (21, 11)]
    if not inside_polygon(x, y, outline):
        return None
    if inside_circle(x, y, 15, 9, 1.0):
        return (200, 30, 40)
    return (245, 200, 40)


def book(x, y):
    if not inside_box(x, y, 9.5, 3, 20.5, 11.5):
        return None
    if abs(x - 15) < 0.5:
        return (60, 30, 20)
    if inside_box(x, y, 10.5, 4, 14.5, 10.5) or inside_box(x, y, 15.5, 4, 19.5, 10.5):
        if int(y) in (5, 7, 9) and (10.9 < x < 14 or 16 < x < 19.1):
            return (120, 110, 100)
        return (235, 225, 200)
    return (140, 70, 40)


def spike(x, y):
    if inside_polygon(x, y, [(11, 11.2), (15, 2.8), (19, 11.2)]):
        if inside_polygon(x, y, [(13.6, 11.2), (15, 8), (16.4, 11.2)]):
            return (200, 30, 30)
        return (200, 200, 210)
    return None


def question(colour):
    def shape(x, y):
        if inside_circle(x, y, CX, 10.6, 0.95):
            return colour
        arc = abs(math.hypot(x - CX, y - 5.2) - 2.4) <= 0.75 and not (x < CX and y > 5.6)
        stem = near_segment(x, y, (CX + 0.4, 7.4), (CX, 8.9), 1.5)
        return colour if arc or stem else None
    return shape


def coin(x, y):
    d = math.hypot(x - CX, y - CY)
    if d > 4.4:
        return None
    if d > 3.6:
        return (150, 100, 20)
    if abs(x - CX) < 0.55 and abs(y - CY) < 2.3:
        return (150, 100, 20)
    return (240, 190, 50)


def corner_brackets(x, y):
    green = (60, 230, 80)
    for cx, sx in ((0, 1), (W, -1)):
        for cy, sy in ((0, 1), (H, -1)):
            u, v = (x - cx) * sx, (y - cy) * sy
            if 0 <= u < 7 and 0 <= v < 2 or 0 <= u < 2 and 0 <= v < 5:
                return green
    return None


def red_frame(x, y):
    if inside_box(x, y, 0, 0, W, H) and not inside_box(x, y, 2, 2, W - 2, H - 2):
        return (230, 30, 30)
    return None


SHAPES = [
    die,
    skull((235, 235, 235), (40, 10, 10)),
    sword((230, 50, 50)),
    sword((245, 245, 245)),
    pentacle,
    crown,
    book,
    skull((150, 150, 150), (50, 50, 50)),
    spike,
    question((250, 230, 90)),
    coin,
    question((150, 150, 150)),
    corner_brackets,
    red_frame,
]


def render(shape):
    rows = []
    for py in range(H):
        row = bytearray([0])  # filter type none
        for px in range(W):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = shape(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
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
    for index, shape in enumerate(SHAPES):
        pixels = render(shape)
        if index < 12:
            # Room icons leave the tile's border free, where the map shows the room's colour.
            for py in range(H):
                for px in range(W):
                    if px < 2 or px >= W - 2 or py < 2 or py >= H - 2:
                        at = py * (W * 4 + 1) + 1 + px * 4
                        assert pixels[at + 3] == 0, (index, px, py)
        with open(os.path.join(out, "room_icon_%d.png" % index), "wb") as f:
            f.write(png(W, H, pixels, alpha=True))


if __name__ == "__main__":
    main()
