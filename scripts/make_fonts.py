#!/usr/bin/python3
"""Renders the texture fonts under data/fonts from fonts installed on the system.

Each font becomes a glyph atlas "<name>.tga" (32-bit, white glyphs in the alpha
channel) and its description "<name>.dtf" (an ini tree: per character the glyph
rectangle in the atlas, its advance and left bearing). Every glyph cell has the
full line height, so the first glyph's height is the font's line height.

Needs Debian's python3-pil (hence /usr/bin/python3) and fonts-dejavu-core.
Run from anywhere: scripts/make_fonts.py [output folder]
"""

import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

DEJAVU = "/usr/share/fonts/truetype/dejavu"

# name, source face, pixel size, atlas width and height (powers of two)
FONTS = [
    ("din14", "DejaVuSansCondensed.ttf", 14, 256, 256),
    ("arial24", "DejaVuSans.ttf", 24, 512, 256),
]

# Printable Latin-1: two code ranges with the control block 127..159 left out.
CODES = list(range(32, 127)) + list(range(160, 256))


def write_tga(path, image):
    """Run-length encoded 32-bit TGA, rows bottom-up (the common form)."""
    w, h = image.size
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, w, h, 32, 8)
    px = image.load()
    out = bytearray(header)
    for y in range(h - 1, -1, -1):
        row = [bytes((b, g, r, a)) for r, g, b, a in (px[x, y] for x in range(w))]
        x = 0
        # Packets never cross a row, which every reader accepts.
        while x < w:
            run = 1
            while x + run < w and run < 128 and row[x + run] == row[x]:
                run += 1
            if run > 1:
                out.append(0x80 | (run - 1))
                out += row[x]
                x += run
                continue
            start = x
            x += 1
            while x < w and x - start < 128 and (x + 1 >= w or row[x + 1] != row[x]):
                x += 1
            out.append(x - start - 1)
            for i in range(start, x):
                out += row[i]
    with open(path, "wb") as f:
        f.write(out)


def make_font(out_dir, name, face, size, atlas_w, atlas_h):
    font = ImageFont.truetype(os.path.join(DEJAVU, face), size)
    ascent, descent = font.getmetrics()
    line = ascent + descent
    atlas = Image.new("RGBA", (atlas_w, atlas_h), (0, 0, 0, 0))
    entries = []
    pen_x, pen_y = 0, 0
    for code in CODES:
        ch = chr(code)
        left, _, right, _ = font.getbbox(ch)
        ink = max(0, right - left)
        # One transparent column on each side keeps filtering from bleeding
        # into the neighbour.
        cell_w = ink + 2
        if pen_x + cell_w > atlas_w:
            pen_x = 0
            pen_y += line + 1
        if pen_y + line > atlas_h:
            sys.exit("make_fonts: atlas %dx%d too small for %s" % (atlas_w, atlas_h, name))
        glyph = Image.new("L", (cell_w, line), 0)
        ImageDraw.Draw(glyph).text((1 - left, 0), ch, font=font, fill=255)
        white = Image.new("RGBA", (cell_w, line), (255, 255, 255, 0))
        white.putalpha(glyph)
        atlas.paste(white, (pen_x, pen_y))
        advance = int(round(font.getlength(ch)))
        entries.append((code, pen_x, pen_y, cell_w - 1, line, advance, left - 1))
        pen_x += cell_w + 1
    write_tga(os.path.join(out_dir, name + ".tga"), atlas)
    with open(os.path.join(out_dir, name + ".dtf"), "w", newline="\n") as f:
        f.write("; %s: rendered from %s at %d pixels by scripts/make_fonts.py\n" % (name, face, size))
        f.write("general\n{\n  version=2\n  minchar=%d\n  maxchar=%d\n  outline=0\n}\n"
                % (CODES[0], CODES[-1]))
        f.write("chars\n{\n")
        for code, x, y, wid, hgt, advance, bearing in entries:
            f.write("  char%d\n  {\n    x=%d\n    y=%d\n    wid=%d\n    hgt=%d\n"
                    "    advance=%d\n    bearingx=%d\n  }\n" % (code, x, y, wid, hgt, advance, bearing))
        f.write("}\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "fonts")
    os.makedirs(out_dir, exist_ok=True)
    for spec in FONTS:
        make_font(out_dir, *spec)


if __name__ == "__main__":
    main()
