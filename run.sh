#!/usr/bin/env bash
# Installs what is missing, builds Release into build/ and plays the demo.
# Extra arguments pass through to the player (see README).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVREL_UNITY=ON >/dev/null
cmake --build build --target tovrel
exec ./build/tovrel "$@"
