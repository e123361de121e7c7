#!/usr/bin/env python3
"""Draws the images of the particle effects, the rain and snow and the skid marks into
data/images as 32-bit TGA files.

smoke, dust, spray (64 x 64): soft round puffs, white (the spawn colour tints them), fading to
transparent at the rim. gravel and grass (32 x 32): a few small hard grains and blades. sparks
(16 x 16): a bright dot. flame (32 x 32): the exhausts' backfire glow. snowflake (32 x 32): a soft white dot. rain01 (256 x 256): thin vertical
streaks of differing length and strength on transparency, tiling in both directions.
skidmark (64 x 64): a tyre band, opaque white with darker tread lines (the node draws it black
and scales its alpha). lightflare (64 x 64): the cars' lamp flares, a white glow with four
thin rays, drawn added to the picture and tinted by each flare's colour. Only the standard library is used, so any Python 3 runs it.
"""
import math
import os
import random
import sys

from make_race_images import write_tga


def puff(size, softness, grain, seed):
    rng = random.Random(seed)
    c = (size - 1) / 2.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x - c, y - c) / c
            a = max(0.0, 1.0 - d) ** softness
            a *= 1.0 - grain * rng.random()
            row.append((255, 255, 255, int(round(255 * min(1.0, a)))))
        rows.append(row)
    return rows


def grains(size, count, radius, colour, seed):
    rng = random.Random(seed)
    rows = [[(colour[0], colour[1], colour[2], 0) for _ in range(size)] for _ in range(size)]
    for _ in range(count):
        cx, cy = rng.uniform(radius, size - radius), rng.uniform(radius, size - radius)
        for y in range(size):
            for x in range(size):
                if math.hypot(x - cx, y - cy) <= radius:
                    rows[y][x] = (colour[0], colour[1], colour[2], 255)
    return rows


def blades(size, count, colour, seed):
    rng = random.Random(seed)
    rows = [[(colour[0], colour[1], colour[2], 0) for _ in range(size)] for _ in range(size)]
    for _ in range(count):
        x0, lean = rng.randrange(2, size - 2), rng.uniform(-0.3, 0.3)
        top = rng.randrange(0, size // 2)
        for y in range(top, size):
            x = int(round(x0 + lean * (size - y)))
            if 0 <= x < size:
                rows[y][x] = (colour[0], colour[1], colour[2], 255)
    return rows


def rain(size, seed):
    rng = random.Random(seed)
    alpha = [[0] * size for _ in range(size)]
    for _ in range(90):
        x, y0 = rng.randrange(size), rng.randrange(size)
        length, strength = rng.randrange(12, 48), rng.randrange(60, 200)
        for k in range(length):
            y = (y0 + k) % size  # tiles vertically
            fade = math.sin(math.pi * k / length)
            alpha[y][x] = max(alpha[y][x], int(strength * fade))
    return [[(220, 225, 235, a) for a in row] for row in alpha]


def flame(size):
    """An orange-to-yellow glow, hottest at the centre."""
    c = (size - 1) / 2.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            d = min(1.0, math.hypot(x - c, y - c) / c)
            hot = 1.0 - d
            row.append((255, int(120 + 130 * hot), int(40 * hot), int(255 * hot ** 1.3)))
        rows.append(row)
    return rows


def light_flare(size):
    """A white glow, brightest at the centre, with faint rays along the two axes."""
    c = (size - 1) / 2.0
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            dx, dy = (x - c) / c, (y - c) / c
            d = math.hypot(dx, dy)
            glow = max(0.0, 1.0 - d) ** 2.5
            rays = max(0.0, 1.0 - d) * (math.exp(-(dy * 24) ** 2) + math.exp(-(dx * 24) ** 2))
            v = min(1.0, glow + 0.6 * rays)
            g = int(round(255 * v))
            row.append((g, g, g, g))
        rows.append(row)
    return rows


def skid(size):
    rows = []
    for y in range(size):
        tread = 200 if (y // 4) % 3 == 0 else 255
        rows.append([(tread, tread, tread, 255) for _ in range(size)])
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "images")
    os.makedirs(out, exist_ok=True)
    images = {
        "smoke.tga": (64, puff(64, 1.5, 0.25, 1)),
        "dust.tga": (64, puff(64, 1.2, 0.5, 2)),
        "spray.tga": (64, puff(64, 2.0, 0.6, 3)),
        "gravel.tga": (32, grains(32, 9, 1.6, (120, 110, 95), 4)),
        "grass.tga": (32, blades(32, 7, (70, 140, 40), 5)),
        "sparks.tga": (16, puff(16, 3.0, 0.0, 6)),
        "flame.tga": (32, flame(32)),
        "snowflake.tga": (32, puff(32, 2.0, 0.0, 7)),
        "rain01.tga": (256, rain(256, 8)),
        "skidmark.tga": (64, skid(64)),
        "lightflare.tga": (64, light_flare(64)),
    }
    for name, (size, pixels) in images.items():
        write_tga(os.path.join(out, name), size, size, pixels)


if __name__ == "__main__":
    main()
