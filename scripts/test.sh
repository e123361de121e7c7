#!/usr/bin/env bash
# Builds everything and runs every test. On a fresh Debian 12 machine it first
# installs what it needs. Exits non-zero on any failure.
#   scripts/test.sh              all tests
#   TOVIK_LABELS=unit scripts/test.sh   one label (unit, gl, net, audio)
#   TOVIK_SANITIZE=1 scripts/test.sh    under ASan and UBSan (build-asan/)
#   TOVIK_SANITIZE=thread scripts/test.sh   the threaded tests under ThreadSanitizer
#                                           (build-tsan/; TOVIK_TESTS=regex picks others)
#   TOVIK_RELEASE_CHECK=1 scripts/test.sh   also the Release check below (CI does it)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/deps.sh

jobs=$(nproc)
build=build
extra=()
if [ "${TOVIK_SANITIZE:-0}" = 1 ]; then
  build=build-asan
  extra+=(-DTOVIK_SANITIZE=ON -DTOVIK_BENCH=OFF)
  # Quoted, so that a checkout path with spaces stays one value.
  export LSAN_OPTIONS="suppressions='$top/scripts/lsan.supp'${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi

if [ "${TOVIK_SANITIZE:-0}" = thread ]; then
  build=build-tsan
  extra+=(-DTOVIK_SANITIZE_THREAD=ON -DTOVIK_BENCH=OFF)
  export TSAN_OPTIONS="suppressions='$top/scripts/tsan.supp' halt_on_error=1${TSAN_OPTIONS:+ $TSAN_OPTIONS}"
fi

cmake -S . -B "$build" -G Ninja "${extra[@]}"
cmake --build "$build" -j "$jobs"

ctest_args=(--test-dir "$build" -j "$jobs" --output-on-failure --timeout 300)
[ -n "${TOVIK_LABELS:-}" ] && ctest_args+=(-L "$TOVIK_LABELS")
if [ "${TOVIK_SANITIZE:-0}" = thread ]; then
  # The tests where the simulation thread steps while the frame runs.
  ctest_args+=(-R "${TOVIK_TESTS:-Thread}")
fi

# Tests that open windows need an X display; give them a virtual one.
run_ctest() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest "${ctest_args[@]}" "$@"
  else
    ctest "${ctest_args[@]}" "$@"
  fi
}
if [ "${TOVIK_SANITIZE:-0}" = 1 ] && [ -z "${TOVIK_LABELS:-}" ]; then
  # Mesa's driver leaks from code that is unloaded before LeakSanitizer looks,
  # so leak checking is off for the GL tests only.
  run_ctest -LE gl
  ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}" run_ctest -L gl
else
  run_ctest
fi

# Every fuzz target runs over its seed corpus, so that a reader that crashes on
# a known input fails the run.
if [ "${TOVIK_SANITIZE:-0}" != thread ] && ls fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  bash scripts/fuzz.sh seeds
fi

# CI also builds Release (-O3) from a copy of the tree in a folder whose path
# holds capitals, a space and a non-ASCII letter, as a user's clone may, and
# runs the tests there.
if { [ "${CI:-}" = true ] || [ "${TOVIK_RELEASE_CHECK:-0}" = 1 ]; } &&
  [ "${TOVIK_SANITIZE:-0}" = 0 ]; then
  check="$top/build-release-check"
  tree="$check/Tovik Prüfung/src"
  rm -rf "$check"
  mkdir -p "$tree"
  tar -C "$top" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$tree" -xf -
  cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$tree/build" -j "$jobs"
  ctest_args=(--test-dir "$tree/build" -j "$jobs" --output-on-failure --timeout 300)
  [ -n "${TOVIK_LABELS:-}" ] && ctest_args+=(-L "$TOVIK_LABELS")
  run_ctest
  # The fuzz targets' seeds too: their sanitizer options carry the path.
  bash "$tree/scripts/fuzz.sh" seeds
fi
