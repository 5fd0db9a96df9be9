#!/usr/bin/env bash
# Runs one GoogleTest program as shards in parallel processes instead of one process per
# test: an instrumented test program takes most of a second just to start, which over a
# thousand tests costs more than the tests. A shard's log is printed only when it fails.
# Usage: scripts/run-test-shards.sh TEST_PROGRAM PARALLEL_JOBS [gtest arguments…]
set -euo pipefail

program=${1:?test program}
parallel=${2:?parallel jobs}
shift 2
# More shards than jobs, so a shard that drew the long tests does not leave a core idle.
shards=$((parallel * 4))
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

run_shard() {
  local index=$1
  # A shard past half an hour is hung: the sweep's own watchdog ends a slow frame long before.
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$index \
    timeout --kill-after=30 1800 "$program" --gtest_brief=1 "${args[@]}" >"$logs/$index.log" 2>&1
}
export -f run_shard
# Arrays do not pass through export: the arguments go over as one quoted string.
shard_args=$(printf '%q ' "$@")
export program shards logs shard_args

failed=0
if ! seq 0 $((shards - 1)) |
    xargs -P "$parallel" -I{} bash -c 'eval "args=($shard_args)"; run_shard {} || { echo {} >>"$logs/failed"; }'; then
  failed=1
fi
if [ -s "$logs/failed" ]; then
  failed=1
  for index in $(sort -n "$logs/failed"); do
    echo "---- shard $index of $shards failed; its log:"
    cat "$logs/$index.log"
  done
fi
passed=$(cat "$logs"/*.log | awk '/^\[  PASSED  \]/ {n += $4} END {print n + 0}')
echo "[shards] $program: $shards shards, ${passed:-0} tests passed$([ $failed = 1 ] && echo ', FAILURES above')"
exit $failed
