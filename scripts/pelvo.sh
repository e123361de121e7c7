#!/bin/bash
# Builds the track editor (installing what is missing with scripts/deps.sh) and starts it on
# the demo track. The editor works in a private folder (PELVO_HOME, default ~/.tovik-pelvo)
# holding a copy of the data made on first use, so that its saves never touch the committed
# demo track; a starter pelvo.ini is written there. Without a display it runs under xvfb-run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TOVIK_BUILD:-$root/build}
work=${PELVO_HOME:-$HOME/.tovik-pelvo}
bash "$root/scripts/deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja
fi
cmake --build "$build" --target pelvo
if [ ! -d "$work/data" ]; then
  mkdir -p "$work"
  cp -r "$root/data" "$work/data"
  rm -rf "$work/data/dump" "$work"/data/tracks/*/cache
  cp "$root/tovik.ini" "$work/tovik.ini"
fi
if [ ! -f "$work/pelvo.ini" ]; then
  cat > "$work/pelvo.ini" <<'INI'
resolution
{
  width=1000
  height=660
}
view
{
  width=512
  height=512
}
track
{
  lasttrack=tovik_ring
}
settings
{
  auto_load=1
}
INI
fi
cd "$work"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running under xvfb-run (install xvfb with scripts/deps.sh)." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$build/apps/pelvo/pelvo" "$@"
fi
exec "$build/apps/pelvo/pelvo" "$@"
