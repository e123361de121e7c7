#!/usr/bin/env bash
# Makes the picture fixtures of the texture tests with ImageMagick's convert.
# DDS pictures: top half red, bottom half blue (half transparent in the alpha
# variants). Two colours fit every compressed block exactly, down to the 2 x 2
# level, so a test can tell the orientation of every mip level. The other
# pictures have quadrants: top left red, top right green, bottom left blue,
# bottom right white. DXT3 is not written by this
# ImageMagick version; dxt5_to_dxt3.py re-encodes its DXT5 file's alpha blocks
# as explicit 4-bit alpha (the colour blocks stay as ImageMagick wrote them).
set -euo pipefail
cd "$(dirname "$0")"

quad() {  # size white-alpha out
  local s=$1 h=$(($1 / 2))
  convert -size ${h}x${h} xc:red -size ${h}x${h} xc:lime +append \
    \( -size ${h}x${h} xc:blue -size ${h}x${h} "xc:rgba(255,255,255,$2)" +append \) \
    -append -alpha on "$3"
}

halves() {  # bottom-alpha out
  convert -size 32x16 xc:red -size 32x16 "xc:rgba(0,0,255,$1)" -append -alpha on "$2"
}

halves 1 /tmp/halves_opaque.png
halves 0.5 /tmp/halves_alpha.png
convert /tmp/halves_opaque.png -define dds:compression=dxt1 -define dds:mipmaps=5 halves_dxt1.dds
convert /tmp/halves_alpha.png -define dds:compression=dxt5 -define dds:mipmaps=5 halves_dxt5.dds
convert /tmp/halves_alpha.png -define dds:compression=none -define dds:mipmaps=5 halves_rgba.dds
convert /tmp/halves_opaque.png -alpha off -define dds:compression=none -define dds:mipmaps=0 halves_rgb24.dds
/usr/bin/python3 dxt5_to_dxt3.py halves_dxt5.dds halves_dxt3.dds

# Pictures of odd sizes for the upload and the size limits. This convert
# writes TGA rows top first; -orient TopLeft makes the header say so.
quad 300 1 /tmp/q300.png
convert /tmp/q300.png -resize '300x200!' -alpha off -orient TopLeft -compress RLE quad_300x200.tga
convert -size 1000x600 xc:red -alpha off -orient TopLeft -compress RLE red_1000x600.tga
convert -size 5000x100 xc:lime -quality 90 green_5000x100.jpg
rm -f /tmp/halves_opaque.png /tmp/halves_alpha.png /tmp/q300.png
