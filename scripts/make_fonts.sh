#!/bin/bash
# Renders the texture fonts under data/fonts with the graphics library's font
# generator, from the installed system fonts (fonts-dejavu-core and
# fonts-liberation, see scripts/deps.sh). Needs no display: the glyphs are
# drawn in an offscreen OpenGL window.
#   scripts/make_fonts.sh [output folder]   (default: data/fonts)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVIK_BUILD:-$root/build}
out=${1:-$root/data/fonts}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target make_texfonts
SDL_VIDEODRIVER=offscreen "$build/libs/zq/texture/make_texfonts" "$out"
