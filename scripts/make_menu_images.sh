#!/bin/bash
# Draws the menus' pictures with ImageMagick: the background picture, logo,
# wheel, overlay and track stub under data/images, the slideshow's pictures
# with their list under data/gui, and the demo track's preview.
#   scripts/make_menu_images.sh [images folder [slideshow folder [tracks folder]]]
#   (default: data/images, data/gui and data/tracks)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/data/images}
gui=${2:-$root/data/gui}
mkdir -p "$out" "$gui"
convert -size 800x600 gradient:'#0c1830-#2f5f8f' \
  -fill '#ffffff18' -draw 'polygon 0,600 260,260 540,260 800,600' \
  -fill '#ffffff40' -draw 'polygon 392,600 398,300 402,300 408,600' \
  -quality 90 "$out/menu_bgr.jpg"
convert -size 128x128 xc:none -fill '#d04020' -draw 'circle 64,64 64,6' \
  -fill white -draw 'rectangle 30,34 98,50 rectangle 56,34 72,100' \
  -depth 8 "TGA:$out/logo.tga"
# A steering wheel: rim, hub and three spokes, white on transparent.
convert -size 256x256 xc:none -stroke white -strokewidth 18 -fill none \
  -draw 'circle 128,128 128,20' -strokewidth 14 \
  -draw 'line 40,128 216,128 line 128,128 128,236' \
  -stroke none -fill white -draw 'circle 128,128 128,96' \
  -depth 8 -compress RLE "TGA:$out/wheel.tga"
# The frame over the slides: clear in the middle, darker at the top and
# behind the title line at the bottom.
convert -size 800x600 xc:none \
  \( -size 800x60 gradient:'#000000a0-#00000000' \) -geometry +0+0 -composite \
  \( -size 800x90 gradient:'#00000000-#000000b0' \) -geometry +0+510 -composite \
  -depth 8 -compress RLE "TGA:$out/menu_overlay.tga"
# Three slides: dusk, day and night over a road to the horizon.
slide() {
  convert -size 800x600 gradient:"$2" \
    -fill "$3" -draw 'polygon 0,600 300,330 500,330 800,600' \
    -fill '#ffffff50' -draw 'polygon 394,600 398,340 402,340 406,600' \
    -quality 90 "$gui/$1"
}
slide slide1.jpg '#f0a050-#402040' '#30303080'
slide slide2.jpg '#80c0f0-#f0f0e0' '#40404090'
slide slide3.jpg '#101830-#000008' '#20202090'
cat > "$gui/slideshow1.txt" <<'LIST'
; The menu's slides: a picture in data/gui and how long it stays (ms).
slide1.jpg 6000
slide2.jpg 6000
slide3.jpg 6000
LIST
# The track screen's pictures: the demo track's preview (the ring seen from
# above) and the stub shown for a track without one.
tracks=${3:-$root/data/tracks}
if [ -d "$tracks/tovik_ring" ]; then
  convert -size 256x128 gradient:'#3a6a30-#5a8a40' -fill none -stroke '#505050' \
    -strokewidth 14 -draw 'ellipse 128,64 100,42 0,360' -stroke white -strokewidth 2 \
    -draw 'line 128,14 128,36' -depth 8 -compress RLE "TGA:$tracks/tovik_ring/preview.tga"
fi
convert -size 128x64 xc:'#404048' -stroke '#a0a0b0' -strokewidth 3 \
  -draw 'line 8,8 120,56 line 8,56 120,8' -depth 8 -compress RLE "TGA:$out/trackstub.tga"
