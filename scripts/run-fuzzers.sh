#!/usr/bin/env bash
# Runs every libFuzzer target of a build tree for a while, from the committed seeds (and,
# for scenes, the project's own scene files). New inputs go to a scratch folder, so the
# committed corpus only changes by hand. Fails when any fuzzer finds a crash, a leak of
# sanitizer output, a timeout or an out-of-memory; the input is kept under fuzz-findings/.
# Usage: scripts/run-fuzzers.sh BUILD_DIR [SECONDS_EACH] [PARALLEL_JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?build tree with the fuzz targets}
seconds=${2:-60}
parallel=${3:-$(nproc)}
findings=$PWD/fuzz-findings
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"

run_one() {
  local name=$1
  local seeds=(fuzz/corpus/"$name")
  local timeout=30
  # A whole show under the sanitizers: the project's heaviest scenes (blob text meshing
  # thousands of balls) take tens of seconds an input when every fuzzer shares the cores.
  [ "$name" = SceneFuzzer ] && seeds+=(assets/scenes) && timeout=180
  # Loading alone starts from the scene seeds as well, but not from those that fill the
  # expansion caps (fault-*): each takes seconds under the sanitizers, and SceneFuzzer has them.
  if [ "$name" = SceneLoaderFuzzer ]; then
    mkdir -p "$scratch/$name-seeds"
    for seed in fuzz/corpus/SceneFuzzer/*; do
      case $(basename "$seed") in fault-*) ;; *) cp "$seed" "$scratch/$name-seeds/" ;; esac
    done
    seeds+=("$scratch/$name-seeds" assets/scenes)
  fi
  mkdir -p "$scratch/$name"
  # -timeout: a single input running past it is a hang; -rss_limit_mb: the player's memory
  # must stay bounded whatever a file says. Leak checks are off as in the test pass.
  if ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/$name" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=4096 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$findings/$name-" \
      "$scratch/$name" "${seeds[@]}" >"$scratch/$name.log" 2>&1; then
    echo "[fuzz] $name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/$name.log" | grep -o '[0-9]*$') runs, clean"
  else
    echo "[fuzz] $name FAILED; last lines of its log:"
    tail -n 40 "$scratch/$name.log"
    return 1
  fi
}

names=()
for exe in "$build"/*Fuzzer; do
  [ -x "$exe" ] && names+=("$(basename "$exe")")
done
if [ ${#names[@]} -eq 0 ]; then
  echo "[fuzz] no fuzz targets in $build"
  exit 1
fi

export -f run_one
export build seconds findings scratch
printf '%s\n' "${names[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one {}'
