#!/usr/bin/env bash
# Makes the picture fixtures of the shader tests with ImageMagick's convert:
# an opaque green picture, a half-transparent one, a 24-bit BMP with a magenta
# (colour-key) left half and a DXT1 DDS.
set -euo pipefail
cd "$(dirname "$0")/images"
convert -size 8x8 xc:lime -alpha off -type TrueColor green.tga
convert -size 8x8 "xc:rgba(0,0,255,0.5)" -alpha on glass.tga
convert -size 4x8 "xc:#ff00ff" -size 4x8 xc:white +append -alpha off -type TrueColor BMP3:key.bmp
convert -size 8x8 xc:white -alpha off -type TrueColor white.bmp
convert -size 8x8 xc:lime -define dds:compression=dxt1 -define dds:mipmaps=0 green.dds
