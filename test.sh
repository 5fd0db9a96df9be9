#!/usr/bin/env bash
# Installs what is missing, builds the player and runs the display, GL and end-to-end tests
# with CTest; then every other test under AddressSanitizer + UndefinedBehaviorSanitizer (clang
# when present), the fuzzers a minute each and the load-beside-render test under
# ThreadSanitizer. Without a display the tests run under Xvfb (GL tests use Mesa's
# surfaceless EGL and need no display).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

jobs=$(nproc)
# Each test file is built and run once: the sanitizer tree takes every suite it can run,
# this optimised tree only the display, GL and end-to-end suites, the golden hashes and the
# sweep at its large size. Without the sanitizer pass it takes them all.
test_set=release-pass
[ "${TOVREL_SKIP_SANITIZE:-0}" = "1" ] && test_set=all
# Benchmarks are not built here (a two-core machine spends minutes on them and no test
# runs them); configure with -DTOVREL_BENCH=ON to build them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVREL_BENCH=OFF -DTOVREL_UNITY=ON -DTOVREL_TEST_SET="$test_set"
cmake --build build -j"$jobs"

with_display() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  else
    "$@"
  fi
}

with_display ctest --test-dir build --output-on-failure -j"$jobs"

if [ "${TOVREL_SKIP_SANITIZE:-0}" != "1" ]; then
  # One sanitizer tree. With clang it also checks float→int conversions (GCC's UBSan does
  # not) and builds the fuzz targets on the same instrumented library; GCC is the fallback.
  sanitize_flags=(-DTOVREL_SANITIZE=ON -DTOVREL_BENCH=OFF)
  sanitize_targets=(tovrel_tests)
  if command -v clang++ >/dev/null && command -v clang >/dev/null; then
    sanitize_flags+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTOVREL_FUZZ=ON)
    sanitize_targets+=(fuzzers)
  fi
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_UNITY=ON -DTOVREL_TEST_SET=sanitizer-pass \
    "${sanitize_flags[@]}"
  cmake --build build-asan -j"$jobs" --target "${sanitize_targets[@]}"
  # Suites named …GlTest, …WindowTest, …EndToEndTest need a display or GL and are left out here.
  # Leak checks stay off: GL drivers and fontconfig keep process-lifetime allocations.
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    with_display ./scripts/run-test-shards.sh build-asan/tovrel_tests "$jobs" --gtest_filter='-*GlTest*:*WindowTest*:*EndToEndTest*'
  if [ -x build-asan/SceneFuzzer ]; then
    ./scripts/run-fuzzers.sh build-asan "${TOVREL_FUZZ_SECONDS:-60}" "$jobs"
  fi

  # Loading beside rendering under ThreadSanitizer: the library and one test only.
  tsan_flags=(-DTOVREL_TSAN=ON -DTOVREL_BENCH=OFF -DTOVREL_UNITY=ON)
  if command -v clang++ >/dev/null && command -v clang >/dev/null; then
    tsan_flags+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  fi
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${tsan_flags[@]}"
  cmake --build build-tsan -j"$jobs" --target tovrel_thread_tests
  TSAN_OPTIONS="suppressions=$PWD/tests/ThreadSanitizer.supp halt_on_error=1 second_deadlock_stack=1" \
    ./build-tsan/tovrel_thread_tests
fi
