#!/usr/bin/env python3
"""Draws the race display's images into data/images as 32-bit TGA files.

race.tga (512 x 256): five start-light strips of 153 x 50 pixels stacked at (0, 50 n), n = 0..4
(n red lights lit, the fifth strip all dark for lights out), and the finish flag of 281 x 246
pixels at (155, 0). flag_carproblem.tga, flag_disqualify.tga and flag_wrongdir.tga are the car
flags (128 x 128); standings.tga (256 x 256) is the results table's background.
Only the standard library is used, so any Python 3 runs it.
"""
import os
import struct
import sys


def write_tga(path, width, height, pixels):
    """pixels[y][x] = (r, g, b, a), y = 0 at the top."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray()
    for row in pixels:
        for r, g, b, a in row:
            body += bytes((b, g, r, a))
    with open(path, "wb") as f:
        f.write(header)
        f.write(body)


def canvas(w, h, colour=(0, 0, 0, 0)):
    return [[colour for _ in range(w)] for _ in range(h)]


def disc(img, cx, cy, radius, colour):
    for y in range(int(cy - radius), int(cy + radius) + 1):
        for x in range(int(cx - radius), int(cx + radius) + 1):
            if 0 <= y < len(img) and 0 <= x < len(img[0]):
                if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                    img[y][x] = colour


def rect(img, x0, y0, w, h, colour):
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            if 0 <= y < len(img) and 0 <= x < len(img[0]):
                img[y][x] = colour


def race_image():
    img = canvas(512, 256)
    for n in range(5):
        top = 50 * n
        rect(img, 0, top, 153, 50, (20, 20, 20, 230))
        lit = n if n < 4 else 0
        for k in range(3):
            on = k < lit
            colour = (255, 30, 20, 255) if on else (70, 10, 10, 255)
            disc(img, 30 + 46 * k, top + 25, 18, colour)
    # Chequered flag on a pole.
    rect(img, 155, 0, 8, 246, (120, 90, 60, 255))
    for y in range(10, 170):
        for x in range(163, 436):
            cell = ((x - 163) // 34 + (y - 10) // 32) % 2
            img[y][x] = (250, 250, 250, 255) if cell == 0 else (10, 10, 10, 255)
    return img


def flag(colour, mark):
    img = canvas(128, 128)
    rect(img, 8, 8, 112, 112, colour + (255,))
    if mark == "cross":
        for i in range(20, 108):
            rect(img, i - 4, i - 4, 8, 8, (255, 255, 255, 255))
            rect(img, 124 - i, i - 4, 8, 8, (255, 255, 255, 255))
    elif mark == "disc":
        disc(img, 64, 64, 30, (255, 140, 0, 255))
    elif mark == "arrow":
        rect(img, 30, 56, 60, 16, (255, 255, 255, 255))
        for k in range(24):
            rect(img, 30 - k // 2, 64 - k, 4, 2 * k, (255, 255, 255, 255))
    return img


def standings():
    img = canvas(256, 256)
    for y in range(256):
        for x in range(256):
            edge = x < 4 or y < 4 or x > 251 or y > 251
            shade = 230 - y // 4
            img[y][x] = (40, 40, 40, 255) if edge else (shade, shade, shade + 10, 200)
    return img


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "images")
    os.makedirs(out, exist_ok=True)
    write_tga(os.path.join(out, "race.tga"), 512, 256, race_image())
    write_tga(os.path.join(out, "flag_carproblem.tga"), 128, 128, flag((0, 0, 0), "disc"))
    write_tga(os.path.join(out, "flag_disqualify.tga"), 128, 128, flag((10, 10, 10), "cross"))
    write_tga(os.path.join(out, "flag_wrongdir.tga"), 128, 128, flag((200, 20, 20), "arrow"))
    write_tga(os.path.join(out, "standings.tga"), 256, 256, standings())


if __name__ == "__main__":
    main()
