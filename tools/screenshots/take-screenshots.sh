#!/usr/bin/env bash
# Screenshots of the embedded show for the README, taken from the real player under Xvfb
# (GPU layers included): for each "name seconds" pair the player starts windowed on a copy
# of demo.json whose timeOffset is a bar before the moment, the window is grabbed once
# the show clock in the title has reached it, and the picture is scaled to 640x360 with
# 256 colours (the film grain makes full-colour pictures ten times larger).
#   tools/screenshots/take-screenshots.sh build/tovrel docs/show  intro-title 3.4  drop1 50 ...
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s '-screen 0 1920x1080x24' "$0" "$@"; fi
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(realpath "$1"); out=$2; shift 2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in scenes images models shaders Fonts Fenwuzz.mp3; do ln -s "$root/assets/$f" "$work/$f"; done

shoot() { # name seconds
  local name=$1 at=$2 start
  start=$(awk -v t="$at" 'BEGIN { s = t - 1.7142857; if (s < 0) s = 0; print s }')
  sed "s/\"timeOffset\": 0,/\"timeOffset\": $start,/" "$root/assets/demo.json" > "$work/demo.json"
  SDL_AUDIODRIVER=dummy "$exe" --timeline "$work/demo.json" --windowed >"$work/log" 2>&1 &
  local pid=$! wid="" clock i=0
  wid=$(timeout 30 xdotool search --sync --name '^Tovrel' | head -n1)
  # The title shows the show clock as m:ss.t once the soundtrack plays.
  while [ $i -lt 900 ]; do
    clock=$(xdotool getwindowname "$wid" 2>/dev/null | grep -o '[0-9]*:[0-9][0-9]\.[0-9]' | head -n1 || true)
    if [ -n "$clock" ] && awk -v c="$clock" -v t="$at" 'BEGIN { split(c, p, ":"); exit !(p[1] * 60 + p[2] >= t) }'; then
      break
    fi
    sleep 0.05; i=$((i + 1))
  done
  import -window "$wid" -resize 640x360 -colors 256 -strip "PNG8:$out/$name.png"
  # Escape closes the player (SIGTERM is taken by the audio library and ignored).
  xdotool windowfocus --sync "$wid" key Escape 2>/dev/null || true
  timeout 20 tail --pid="$pid" -f /dev/null || kill -9 "$pid"
  wait "$pid" || true
  echo "$name at $clock -> $out/$name.png"
}

while [ $# -gt 0 ]; do shoot "$1" "$2"; shift 2; done
