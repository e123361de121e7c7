#!/usr/bin/env bash
# Makes the picture fixtures of the texture tests with ImageMagick's convert.
# Quadrant pictures: top left red, top right green, bottom left blue, bottom
# right white (half transparent in the alpha variants), so that a test can
# tell the orientation of every mip level. DXT3 is not written by this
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

quad 32 1 /tmp/quad_opaque.png
quad 32 0.5 /tmp/quad_alpha.png
convert /tmp/quad_opaque.png -define dds:compression=dxt1 -define dds:mipmaps=5 quad_dxt1.dds
convert /tmp/quad_alpha.png -define dds:compression=dxt5 -define dds:mipmaps=5 quad_dxt5.dds
convert /tmp/quad_alpha.png -define dds:compression=none -define dds:mipmaps=5 quad_rgba.dds
convert /tmp/quad_opaque.png -alpha off -define dds:compression=none -define dds:mipmaps=0 quad_rgb24.dds
/usr/bin/python3 dxt5_to_dxt3.py quad_dxt5.dds quad_dxt3.dds

# Pictures of odd sizes for the upload and the size limits.
quad 300 1 /tmp/q300.png
convert /tmp/q300.png -resize '300x200!' -alpha off -compress RLE quad_300x200.tga
convert -size 1000x600 xc:red -alpha off -compress RLE red_1000x600.tga
convert -size 5000x100 xc:lime -quality 90 green_5000x100.jpg
rm -f /tmp/quad_opaque.png /tmp/quad_alpha.png /tmp/q300.png
