#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/.
#   scripts/fuzz.sh seeds            run every target once over its seed corpus
#   scripts/fuzz.sh run NAME SECONDS fuzz one target (new inputs go to build-fuzz/corpus/NAME)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
mode=${1:-seeds}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTOVIK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for src in fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

# The leak checker skips what system libraries lose on their own (as the
# sanitizer tests do).
# Quoted, so that a checkout path with spaces stays one value.
export LSAN_OPTIONS="suppressions='$top/scripts/lsan.supp'${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

case "$mode" in
  seeds)
    for src in fuzz/*_fuzz.cpp; do
      name=$(basename "$src" .cpp)
      corpus="fuzz/corpus/${name%_fuzz}"
      echo "fuzz: $name over $corpus"
      "build-fuzz/fuzz/$name" -runs=0 "$corpus"
    done
    ;;
  run)
    name=$2
    seconds=${3:-600}
    mkdir -p "build-fuzz/corpus/$name"
    "build-fuzz/fuzz/${name}_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
      "build-fuzz/corpus/$name" "fuzz/corpus/$name"
    ;;
  *)
    echo "usage: $0 seeds | run NAME SECONDS" >&2
    exit 2
    ;;
esac
