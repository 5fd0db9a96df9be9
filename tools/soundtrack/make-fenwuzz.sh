#!/usr/bin/env bash
# Renders the soundtrack and encodes it to assets/Fenwuzz.mp3 (160 kbit/s CBR joint stereo).
# Deterministic: the same generator source gives the same WAV, and lame adds no randomness.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-assets/Fenwuzz.mp3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -march=x86-64-v2 -ffp-contract=off -fno-fast-math -Wall -Wextra \
  -o "$work/fenwuzz" tools/soundtrack/FenwuzzGenerator.cpp
"$work/fenwuzz" "$work/fenwuzz.wav"
mkdir -p "$(dirname "$out")"
lame --quiet -b 160 --cbr -q 2 -m j --tt Fenwuzz --ta Tovrel "$work/fenwuzz.wav" "$out"
ls -l "$out"
