#!/usr/bin/env bash
# Writes the demo car's engine sounds with sox: a loop of an engine note on the throttle
# (a sawtooth with its second harmonic, pitched for 3000 rpm) and a softer one off it.
#   scripts/make_car_sounds.sh [car folder]   (default: data/cars/tovik_r1)
set -euo pipefail
out=${1:-data/cars/tovik_r1}
# 3000 rpm of a four-stroke four: 100 firing pulses a second.
sox -n -r 22050 -c 1 -b 16 "$out/engine_on.wav" synth 1 sawtooth 100 sine 200 remix 1 gain -8
sox -n -r 22050 -c 1 -b 16 "$out/engine_off.wav" synth 1 sawtooth 100 lowpass 400 gain -14
echo "$out/engine_on.wav $out/engine_off.wav"
