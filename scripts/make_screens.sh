#!/bin/bash
# Draws the loading screens and the race-start splash under data/images with ImageMagick.
#   scripts/make_screens.sh [output folder]   (default: data/images)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/data/images}
mkdir -p "$out"
# The TGA is written with -orient TopLeft: without it ImageMagick writes the top row first but
# marks the file as starting at the bottom, and the program shows it upside down.
convert -size 800x600 gradient:'#1c2a44-#5b7fb0' \
  -fill '#e8e8e8' -draw 'rectangle 0,420 800,440' \
  -fill '#d04020' -draw 'polygon 300,300 500,300 540,360 260,360' \
  -fill black -draw 'circle 320,365 320,385 circle 480,365 480,385' \
  -quality 90 "$out/loading.jpg"
# The loading screen while a motion platform goes to its safe position.
convert -size 800x600 gradient:'#1c2a44-#5b7fb0' \
  -fill '#f0c020' -draw 'rectangle 0,260 800,340' \
  -fill black -draw 'polygon 370,325 400,275 430,325' \
  -fill '#f0c020' -draw 'rectangle 397,290 403,310 rectangle 397,314 403,319' \
  -quality 90 "$out/loading_safety.jpg"
convert -size 128x128 xc:none -fill '#ffffffd0' -draw 'roundrectangle 4,4 123,123 16,16' \
  -fill '#d04020' -draw 'polygon 24,70 104,70 112,92 16,92' \
  -fill black -draw 'circle 36,94 36,104 circle 92,94 92,104' \
  -depth 8 -orient TopLeft "TGA:$out/splash.tga"
