#!/usr/bin/env python3
"""Draws the demo car's headlight picture, data/cars/tovik_r1/headlight.tga (128 x 64, 32-bit).

The car throws it onto the road ahead through its projected light: the picture's bottom
falls on the road just ahead of the car, its top far down the road. Two warm-white beams,
brightest low in the middle, fade towards the top and the sides; the outermost pixels are
black, so nothing is added beyond the picture's edge. Only the standard library is used.
"""
import math
import os
import sys

from make_race_images import write_tga

WIDTH, HEIGHT = 128, 64


def beam(u, v):
    """Brightness 0..1 at u (-1 left .. 1 right) and v (0 bottom .. 1 top)."""
    level = 0.0
    for centre in (-0.35, 0.35):
        spread = 0.45 + 0.25 * v  # the beams widen down the road
        d = (u - centre) / spread
        level = max(level, math.exp(-d * d * 2.0))
    fade = max(0.0, 1.0 - v) ** 0.7  # weaker far away
    return level * (0.35 + 0.65 * fade)


def headlight():
    rows = []
    for y in range(HEIGHT):
        v = 1.0 - (y + 0.5) / HEIGHT
        row = []
        for x in range(WIDTH):
            u = (x + 0.5) / WIDTH * 2.0 - 1.0
            edge = x < 2 or y < 2 or x >= WIDTH - 2 or y >= HEIGHT - 2
            b = 0.0 if edge else beam(u, v)
            row.append((int(round(255 * b)), int(round(240 * b)), int(round(205 * b)), 255))
        rows.append(row)
    return rows


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    out = os.path.join(root, "data", "cars", "tovik_r1", "headlight.tga")
    write_tga(out, WIDTH, HEIGHT, headlight())


if __name__ == "__main__":
    main()
