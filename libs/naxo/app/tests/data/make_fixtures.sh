#!/usr/bin/env bash
# Remakes the image fixtures of the QImage tests. The reference pictures are
# written as PAM by Debian's python3; every SGI, TGA, BMP, PSD and JPEG file is
# written from them by ImageMagick or netpbm, never by our own code. The JPEG
# references (jpg_*.pam) are ImageMagick's own decoding of the JPEG files.
set -euo pipefail
cd "$(dirname "$0")"

# ref: 5 x 3 RGBA, every pixel different, alpha below 255 in most.
# runs: 40 x 4 RGBA, runs of 10 equal pixels beside single pixels, for the
# run-length forms.
/usr/bin/python3 - <<'PY'
def pam(name, w, h, pixel):
    with open(name, "wb") as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h))
        for y in range(h):
            for x in range(w):
                f.write(bytes(pixel(x, y)))
pam("ref.pam", 5, 3, lambda x, y: ((x * 50 + 7) & 255, y * 80 + 30, (x * y * 31 + 100) & 255,
                                   255 - x * 30 - y * 20))
def runs(x, y):
    if y == 1:
        return ((x * 6) & 255, 255 - x * 6, (x * 13) & 255, 255)
    v = (x // 10) * 60 + y * 5
    return (v, 255 - v, 128, 255 - (x // 10) * 40)
pam("runs.pam", 40, 4, runs)
# grey: 16 x 16 holding every grey level once, so that a tool that writes a
# sorted grey palette writes palette index = grey level.
with open("grey.pgm", "wb") as f:
    f.write(b"P5\n16 16\n255\n" + bytes(((i * 7) + 3) & 255 for i in range(256)))
PY

im() { /usr/bin/convert "$@"; }
# Plain RGB and grey forms for the tools that take no alpha.
im ref.pam -alpha off ref.ppm
im ref.pam -alpha off -colorspace Gray ref.pgm
im runs.pam -alpha off runs.ppm
im ref.pam -alpha off -crop 3x2+0+0 +repage ref3.ppm

# SGI: ImageMagick writes RGBA (zsize 4), netpbm RGB (zsize 3) and grey.
im ref.pam -compress None sgi:sgi_rgba_verbatim.rgb
im runs.pam -compress RLE sgi:sgi_rgba_rle.rgb
pnmtosgi -verbatim ref.ppm > sgi_rgb_verbatim.rgb
pnmtosgi -rle ref.pgm > sgi_grey_rle.rgb

# TGA: 32-bit plain with either row origin, run-length 24 and 32 bit, grey.
im ref.pam -orient TopLeft -compress None tga:tga_32_top.tga
pamtotga -rgb -norle ref.pam > tga_32_bottom.tga
ppmtotga -rgb runs.ppm > tga_24_rle.tga
im runs.pam -orient TopLeft -compress RLE tga:tga_32_rle.tga
ppmtotga -mono -norle ref.pgm > tga_grey.tga

# BMP: 24-bit with row padding (5 and 3 pixels wide), 8-bit grey; a 32-bit
# and a run-length 8-bit file are kinds the reader refuses.
im ref.ppm bmp3:bmp_24.bmp
ppmtobmp -bpp 24 ref3.ppm > bmp_24_w3.bmp
im grey.pgm +dither -type Palette -compress None bmp3:bmp_8.bmp
im ref.pam -define bmp:format=bmp4 bmp:bmp_32.bmp
im grey.pgm +dither -type Palette -compress RLE bmp3:bmp_rle8.bmp

# PSD: a composite plus layers (ImageMagick writes every image after the
# first as a layer), raw and PackBits, one layer moved by an offset.
im ref.pam \( ref.pam \) -compress None psd:psd_raw.psd
im runs.pam \( runs.pam \) -compress RLE psd:psd_rle.psd
im -size 6x5 xc:'rgba(10,200,30,0)' -depth 8 \( ref.pam -repage +1+2 \) -compress RLE psd:psd_offset.psd

# JPEG: baseline colour, progressive, grey and CMYK.
im ref.ppm -quality 95 jpg_rgb.jpg
im runs.ppm -quality 90 -interlace Plane jpg_progressive.jpg
im ref.pgm -quality 95 jpg_grey.jpg
im ref.ppm -colorspace CMYK -quality 95 jpg_cmyk.jpg
for j in jpg_rgb jpg_progressive; do im $j.jpg -alpha opaque -type TrueColorAlpha $j.pam; done
im jpg_grey.jpg -colorspace Gray jpg_grey.pgm

rm -f ref.ppm runs.ppm ref3.ppm
