#!/usr/bin/env bash
# Makes the cube-map fixtures with ImageMagick's convert: six 8 x 8 faces of
# the base name cube/sky, one plain colour each, so that a test can tell
# which file went to which face.
set -euo pipefail
cd "$(dirname "$0")"
face() {  # suffix colour
  convert -size 8x8 "xc:$2" -alpha off -compress none "cube/sky_$1.tga"
}
face lt 'rgb(255,0,0)'
face rt 'rgb(0,255,0)'
face up 'rgb(0,0,255)'
face dn 'rgb(255,255,0)'
face fw 'rgb(255,0,255)'
face bw 'rgb(0,255,255)'
# A face that is not square.
convert -size 8x4 xc:red -alpha off -compress none cube/wide_lt.tga
