#!/usr/bin/env bash
# Installs the Debian packages the player needs to build, test and run.
# Idempotent: only packages that are missing are installed, and apt-get update
# runs once, only when something has to be installed.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config
  # sanitizer pass and fuzzers (clang's UBSan checks float→int; libFuzzer and its runtimes)
  clang libclang-rt-14-dev
  # window, GL loading, audio, decoding
  libglfw3-dev libepoxy-dev libsdl2-dev libmpg123-dev
  # JSON, worker pool, maths, images, fonts
  libboost-json1.81-dev libboost1.81-dev libtbb-dev libglm-dev libstb-dev
  libpng-dev libjpeg62-turbo-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fontconfig
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # headless window and GL tests
  xvfb xauth xdotool libegl-dev libegl1-mesa-dev libgl1-mesa-dri libgles-dev mesa-utils
  # soundtrack and assets tools
  lame
  # README screenshot: capture the Xvfb screen and scale it (docs/screenshot.png)
  imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "[install-deps] installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
