#!/bin/bash
# Draws the menus' pictures with ImageMagick: the background picture, logo,
# wheel, overlay and track stub under data/images, the slideshow's pictures
# with their list under data/gui, and the demo track's preview.
#   scripts/make_menu_images.sh [images folder [slideshow folder [tracks folder]]]
#   (default: data/images, data/gui and data/tracks)
set -euo pipefail
# Every TGA is written with -orient TopLeft: without it ImageMagick writes the top row first
# but marks the file as starting at the bottom, and the program shows it upside down.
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
  -depth 8 -orient TopLeft "TGA:$out/logo.tga"
# A steering wheel: rim, hub and three spokes, white on transparent.
convert -size 256x256 xc:none -stroke white -strokewidth 18 -fill none \
  -draw 'circle 128,128 128,20' -strokewidth 14 \
  -draw 'line 40,128 216,128 line 128,128 128,236' \
  -stroke none -fill white -draw 'circle 128,128 128,96' \
  -depth 8 -compress RLE -orient TopLeft "TGA:$out/wheel.tga"
# The frame over the slides: clear in the middle, darker at the top and
# behind the title line at the bottom.
convert -size 800x600 xc:none \
  \( -size 800x60 gradient:'#000000a0-#00000000' \) -geometry +0+0 -composite \
  \( -size 800x90 gradient:'#00000000-#000000b0' \) -geometry +0+510 -composite \
  -depth 8 -compress RLE -orient TopLeft "TGA:$out/menu_overlay.tga"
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
    -draw 'line 128,14 128,36' -depth 8 -compress RLE -orient TopLeft "TGA:$tracks/tovik_ring/preview.tga"
fi
convert -size 128x64 xc:'#404048' -stroke '#a0a0b0' -strokewidth 3 \
  -draw 'line 8,8 120,56 line 8,56 120,8' -depth 8 -compress RLE -orient TopLeft "TGA:$out/trackstub.tga"
# The intro's logo and two page pictures, and the language screen's picture,
# under custom/: dark, so that the white text and flags stand out.
mkdir -p "$out/custom" "$out/flags"
convert -size 800x600 radial-gradient:'#1c2c48-#000000' \
  -fill '#d04020' -draw 'circle 400,270 400,170' \
  -fill white -draw 'rectangle 345,215 455,240 rectangle 387,215 413,330' \
  -fill '#ffffff30' -draw 'rectangle 250,420 550,424' -quality 90 "$out/custom/logo.jpg"
convert -size 800x600 gradient:'#101828-#283850' \
  -fill '#ffffff10' -draw 'polygon 500,600 640,300 700,300 800,520 800,600' \
  -quality 90 "$out/custom/intro1.jpg"
convert -size 800x600 gradient:'#181018-#403040' \
  -fill '#ffffff10' -draw 'circle 660,420 660,300' -fill '#00000040' -draw 'circle 660,420 660,360' \
  -quality 90 "$out/custom/intro2.jpg"
convert -size 800x600 gradient:'#203048-#080c14' \
  -fill '#ffffff0c' -draw 'rectangle 110,105 690,425' -quality 90 "$out/custom/languages.jpg"
# One flag-like picture per language: three bands of our own colours and the
# language's two letters.
flag() {
  local name=$1 code=$2 a=$4 b=$5 c=$6
  local -a bands
  if [ "$3" = h ]; then
    bands=(-fill "$a" -draw 'rectangle 0,0 127,20' -fill "$b" -draw 'rectangle 0,21 127,42'
           -fill "$c" -draw 'rectangle 0,43 127,63')
  else
    bands=(-fill "$a" -draw 'rectangle 0,0 42,63' -fill "$b" -draw 'rectangle 43,0 85,63'
           -fill "$c" -draw 'rectangle 86,0 127,63')
  fi
  convert -size 128x64 xc:black "${bands[@]}" \
    -fill '#00000090' -draw 'roundrectangle 40,18 88,46 6,6' \
    -font DejaVu-Sans-Bold -pointsize 20 -fill white -gravity center -annotate +0+0 "$code" \
    -depth 8 -compress RLE -orient TopLeft "TGA:$out/flags/$name.tga"
}
flag english    EN h '#c8102e' '#f4f4f4' '#012169'
flag french     FR v '#0055a4' '#f4f4f4' '#ef4135'
flag russian    RU h '#f4f4f4' '#0039a6' '#d52b1e'
flag dutch      NL h '#ae1c28' '#f4f4f4' '#21468b'
flag german     DE h '#202020' '#dd0000' '#ffce00'
flag italian    IT v '#009246' '#f4f4f4' '#ce2b37'
flag turkish    TR v '#e30a17' '#f4f4f4' '#e30a17'
flag polish     PL h '#f4f4f4' '#f4f4f4' '#dc143c'
flag czech      CS v '#11457e' '#f4f4f4' '#d7141a'
flag hungarian  HU h '#ce2939' '#f4f4f4' '#477050'
flag greek      EL h '#0d5eaf' '#f4f4f4' '#0d5eaf'
flag slovenia   SL h '#f4f4f4' '#005da4' '#ed1c24'
flag portuguese PT v '#006600' '#ff0000' '#ff0000'
flag spanish    ES h '#aa151b' '#f1bf00' '#aa151b'
flag slovakia   SK h '#f4f4f4' '#0b4ea2' '#ee1c25'
