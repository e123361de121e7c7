#!/bin/bash
# Draws the menus' background picture and logo under data/images with ImageMagick.
#   scripts/make_menu_images.sh [output folder]   (default: data/images)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/data/images}
mkdir -p "$out"
convert -size 800x600 gradient:'#0c1830-#2f5f8f' \
  -fill '#ffffff18' -draw 'polygon 0,600 260,260 540,260 800,600' \
  -fill '#ffffff40' -draw 'polygon 392,600 398,300 402,300 408,600' \
  -quality 90 "$out/menu_bgr.jpg"
convert -size 128x128 xc:none -fill '#d04020' -draw 'circle 64,64 64,6' \
  -fill white -draw 'rectangle 30,34 98,50 rectangle 56,34 72,100' \
  -depth 8 "TGA:$out/logo.tga"
