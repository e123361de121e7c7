#!/usr/bin/env bash
# Writes the speaker test's looping sample (data/audio/heli_inside.wav: two seconds of a rotor
# hum, a 90 Hz tone beating at 12 Hz over low brown noise, sox). Run once; commit the output.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p data/audio
sox -n -r 22050 -b 16 -c 1 data/audio/heli_inside.wav synth 2 sine 90 synth 2 brownnoise mix \
  tremolo 12 60 lowpass 900 gain -n -3
