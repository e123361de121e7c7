#!/usr/bin/env bash
# Writes the demo's thunder sounds (data/audio/thunder1..6.wav, brown noise with a slow fade,
# sox) and the sun's flare images (data/images/flare0..4.bmp, radial gradients, ImageMagick).
# Run once; commit the output.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p data/audio data/images
for i in 1 2 3 4 5 6; do
  d=$(python3 -c "print(0.8 + 0.25 * $i)")
  sox -n -r 11025 -b 16 -c 1 "data/audio/thunder$i.wav" synth "$d" brownnoise \
    lowpass $((150 + 40 * i)) fade q 0.02 "$d" 0.6 gain -n -3
done
for i in 0 1 2 3 4; do
  convert -size 64x64 radial-gradient:white-black -gamma "$(python3 -c "print(0.5 + 0.4 * $i)")" \
    -type TrueColor "BMP3:data/images/flare$i.bmp"
done
