#!/usr/bin/env bash
# Builds the benchmarks optimised (Release, in build-release/) and runs them.
#   scripts/bench.sh                   every benchmark program in turn
#   scripts/bench.sh NAME [ARGS...]    one program, e.g.
#                                      scripts/bench.sh car_bench --benchmark_filter=Step
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/deps.sh

build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVIK_TESTS=OFF >/dev/null
if [ $# -gt 0 ]; then
  names=("$1")
  shift
else
  names=()
  for src in bench/*_bench.cpp; do names+=("$(basename "$src" .cpp)"); done
fi
cmake --build "$build" -j "$(nproc)" --target "${names[@]}"

# The race benchmarks open an application window; give them a display.
run() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  else
    "$@"
  fi
}
for name in "${names[@]}"; do
  echo "bench: $name"
  run "$build/bench/$name" "$@"
done
