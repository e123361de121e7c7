#!/usr/bin/env bash
# Writes the speaker test's looping sample (data/audio/heli_inside.wav: two seconds of a rotor
# hum, a 90 Hz tone beating at 12 Hz over low brown noise) and the lobby's three cues, with sox.
# Run once; commit the output (the noise is random, so each run writes a new sample).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p data/audio
sox -n -r 22050 -b 16 -c 1 data/audio/heli_inside.wav synth 2 sine 90 synth 2 brownnoise mix \
  tremolo 12 60 lowpass 900 gain -n -3


# The lobby's three short cues: a chat line (two quick blips), a player entering (a rising
# tone) and a new game (three rising notes).
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
note() {  # file seconds frequency
  sox -n -r 22050 -b 16 -c 1 "$1" synth "$2" sine "$3" fade 0.005 "$2" 0.02
}
note "$tmp/b.wav" 0.08 1320
sox -n -r 22050 -b 16 -c 1 "$tmp/gap.wav" trim 0 0.04
sox "$tmp/b.wav" "$tmp/gap.wav" "$tmp/b.wav" data/audio/lobby_chat.wav gain -n -6
note "$tmp/rise.wav" 0.3 440-880
sox "$tmp/rise.wav" data/audio/lobby_player.wav gain -n -6
note "$tmp/c.wav" 0.12 523
note "$tmp/e.wav" 0.12 659
note "$tmp/g.wav" 0.16 784
sox "$tmp/c.wav" "$tmp/e.wav" "$tmp/g.wav" data/audio/lobby_game.wav gain -n -6
