#!/bin/sh
# One run of the whole-frame figures for the 2-D source effects and the modifiers, with
# llvmpipe's tunnel measured before and after in the same script, so every figure reads as a
# ratio of one session (the machine is shared: the two tunnel figures show how noisy it was).
# Usage: bench/flat-effects-vs-llvmpipe.sh [build-dir]   (anchors: make -C ../shared/anchors O=/tmp/anchors)
set -eu
build=${1:-build}
anchors=${ANCHORS:-/tmp/anchors}
echo "cores: $(nproc)   load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$anchors/glbench" --only tunnel --runs 3 2>&1 | grep '^tunnel'
"$build/PipelineBench" --benchmark_filter='BM_FrameCopy|BM_EmptySceneFrame/pool:1|FlatSourceFrame|ModifierOnLineFieldFrame' \
    --benchmark_min_time=0.5 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>&1 |
    grep -E '_median|^Run on|^Load'
"$anchors/glbench" --only tunnel --runs 3 2>&1 | grep '^tunnel'
