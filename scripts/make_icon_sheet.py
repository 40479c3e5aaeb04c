#!/usr/bin/env python3
"""Writes demo/Data/textureSheet.png, our own stand-in for the game's item icon sheet.

The host cuts icons of 50 x 59 pixels from it, 40 a row, the icon of item id k at column
(k - 1) mod 40 and row (k - 1) div 40; 198 items fill five rows. Each icon is a rounded
badge in a colour of its own with the item's number on it, on a transparent background, so
that a screenshot's strip shows which cell was taken. Standard library only.
"""

import colorsys
import os
import sys

from picture_drawing import write_png

W, H, PER_ROW, ITEMS = 50, 59, 40, 198

# 3 x 5 digits.
DIGITS = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
}


def badge_alpha(x, y):
    """Coverage of the rounded badge at pixel (x, y) of a cell, by 4 x 4 supersampling."""
    inside = 0
    for sy in range(4):
        for sx in range(4):
            px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
            # A rectangle 4..46 x 5..54 with corners of radius 9.
            cx = min(max(px, 13), 37)
            cy = min(max(py, 14), 45)
            if 4 <= px <= 46 and 5 <= py <= 54 and (px - cx) ** 2 + (py - cy) ** 2 <= 81:
                inside += 1
    return inside * 255 // 16


def main(path):
    rows = (ITEMS + PER_ROW - 1) // PER_ROW
    width, height = W * PER_ROW, H * rows
    pixels = bytearray(width * height * 4)
    alpha = [[badge_alpha(x, y) for x in range(W)] for y in range(H)]
    for k in range(1, ITEMS + 1):
        ox, oy = ((k - 1) % PER_ROW) * W, ((k - 1) // PER_ROW) * H
        r, g, b = (int(c * 255) for c in colorsys.hsv_to_rgb((k * 0.618) % 1.0, 0.65, 0.9))
        text = str(k)
        scale = 3
        tw = len(text) * 4 * scale - scale
        tx, ty = (W - tw) // 2, (H - 5 * scale) // 2
        for y in range(H):
            for x in range(W):
                a = alpha[y][x]
                if not a:
                    continue
                cr, cg, cb = r, g, b
                # A lighter top half, as if lit from above.
                if y < 30:
                    cr, cg, cb = (min(255, c + 25) for c in (cr, cg, cb))
                dx, dy = x - tx, y - ty
                if 0 <= dy < 5 * scale and 0 <= dx < tw:
                    digit, col = divmod(dx, 4 * scale)
                    if col < 3 * scale and DIGITS[text[digit]][dy // scale][col // scale] == "1":
                        cr, cg, cb = 20, 20, 24
                i = ((oy + y) * width + ox + x) * 4
                pixels[i:i + 4] = bytes((cr, cg, cb, a))
    raw = b"".join(b"\0" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    write_png(path, width, height, raw, alpha=True)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else
         os.path.join(os.path.dirname(__file__), "..", "demo", "Data", "textureSheet.png"))
