#!/usr/bin/env bash
# Installs what is missing, builds and runs every test with CTest; then runs the unit
# tests once more under AddressSanitizer + UndefinedBehaviorSanitizer. Without a display
# the tests run under Xvfb (GL tests use Mesa's surfaceless EGL and need no display).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"

run_ctest() {
  local dir=$1; shift
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@"
  else
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@"
  fi
}

run_ctest build

if [ "${TOVREL_SKIP_SANITIZE:-0}" != "1" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_SANITIZE=ON -DTOVREL_BENCH=OFF
  cmake --build build-asan -j"$jobs" --target tovrel_tests
  # Suites named …GlTest, …WindowTest, …EndToEndTest need a display or GL and are left out here.
  # Leak checks stay off: GL drivers and fontconfig keep process-lifetime allocations.
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan -E 'GlTest|WindowTest|EndToEndTest'
fi
