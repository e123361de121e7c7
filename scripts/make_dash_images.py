#!/usr/bin/env python3
"""Draws the dashboard and overlay images as 32-bit TGA files.

data/cars/tovik_r1: dash_dial.tga (128 x 128, a dark dial face with 28 ticks over 270 degrees),
dash_needle.tga (16 x 64, a red needle pointing up, its pivot at the centre), and dash_digits.tga
(256 x 32: glyph cells of 16 x 32 for 0..9, '.', ':', '+', '-' as seven-segment figures).
data/images: counter.tga (512 x 256: the digits 0..9 and a blank in cells 46 pixels wide in the
top 80 rows, the panel below) and car_indicator.tga (64 x 32: a white arrow on the left half,
a yellow one on the right).
Only the standard library is used, so any Python 3 runs it.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_race_images import canvas, rect, write_tga  # noqa: E402


def dial():
    img = canvas(128, 128)
    for y in range(128):
        for x in range(128):
            r = math.hypot(x - 63.5, y - 63.5)
            if r <= 62:
                img[y][x] = (25, 25, 30, 200)
            if 58 <= r <= 62:
                img[y][x] = (200, 200, 200, 255)
    # Ticks from the lower left (225 degrees clockwise from the top is -135) over 270 degrees.
    for i in range(28):
        a = math.radians(-135 + i * 10)
        inner = 46 if i % 3 == 0 else 51
        for k in range(inner * 4, 57 * 4):
            t = k / 4
            x = 63.5 + t * math.sin(a)
            y = 63.5 - t * math.cos(a)
            colour = (230, 40, 40, 255) if i >= 24 else (240, 240, 240, 255)
            rect(img, int(x), int(y), 2, 2, colour)
    return img


def needle():
    img = canvas(16, 64)
    rect(img, 6, 4, 4, 30, (255, 40, 30, 255))
    rect(img, 5, 28, 6, 8, (230, 230, 230, 255))
    return img


# Segments a..g of a 16 x 32 cell.
SEGMENTS = {
    "a": (3, 2, 10, 3), "b": (12, 4, 3, 11), "c": (12, 17, 3, 11), "d": (3, 27, 10, 3),
    "e": (1, 17, 3, 11), "f": (1, 4, 3, 11), "g": (3, 14, 10, 3),
}
FIGURES = {
    "0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd",
    "6": "afgedc", "7": "abc", "8": "abcdefg", "9": "abcdfg",
}


def digits():
    img = canvas(256, 32)
    on = (255, 210, 60, 255)
    for i, ch in enumerate("0123456789"):
        for s in FIGURES[ch]:
            x, y, w, h = SEGMENTS[s]
            rect(img, 16 * i + x, y, w, h, on)
    rect(img, 16 * 10 + 6, 26, 4, 4, on)  # '.'
    rect(img, 16 * 11 + 6, 9, 4, 4, on)  # ':'
    rect(img, 16 * 11 + 6, 20, 4, 4, on)
    rect(img, 16 * 12 + 3, 14, 10, 3, on)  # '+'
    rect(img, 16 * 12 + 7, 9, 3, 13, on)
    rect(img, 16 * 13 + 3, 14, 10, 3, on)  # '-'
    return img



def counter():
    img = canvas(512, 256)
    for i in range(10):
        for s in FIGURES[str(i)]:
            x, y, w, h = SEGMENTS[s]
            rect(img, 46 * i + x * 2 + 6, y * 2 + 8, w * 2, h * 2, (255, 255, 255, 255))
    rect(img, 0, 80, 512, 176, (20, 40, 90, 220))
    return img


def arrow(img, x0, colour):
    for y in range(32):
        half = y * 12 // 31
        for x in range(16 - half, 16 + half + 1):
            img[y][x0 + x] = colour


def car_indicator():
    img = canvas(64, 32)
    arrow(img, 0, (255, 255, 255, 255))
    arrow(img, 32, (255, 230, 0, 255))
    return img



def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    car = os.path.join(root, "data", "cars", "tovik_r1")
    images = os.path.join(root, "data", "images")
    write_tga(os.path.join(car, "dash_dial.tga"), 128, 128, dial())
    write_tga(os.path.join(car, "dash_needle.tga"), 16, 64, needle())
    write_tga(os.path.join(car, "dash_digits.tga"), 256, 32, digits())
    write_tga(os.path.join(images, "counter.tga"), 512, 256, counter())
    write_tga(os.path.join(images, "car_indicator.tga"), 64, 32, car_indicator())


if __name__ == "__main__":
    main()
