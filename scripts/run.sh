#!/bin/bash
# Builds the simulator (installing what is missing with scripts/deps.sh) and starts it on the
# demo content: the demo car on the demo track in an 800 x 600 window. Without a display it
# runs under xvfb-run (nothing is seen; F12 screenshots land in data/dump). Extra arguments go
# to the program, e.g. bash scripts/run.sh -f my.ini
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVIK_BUILD:-$root/build}
bash "$root/scripts/deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target tovik
cd "$root"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running under xvfb-run (install xvfb with scripts/deps.sh)." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/apps/tovik/tovik" "$@"
fi
exec "$build/apps/tovik/tovik" "$@"
