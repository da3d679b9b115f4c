#!/usr/bin/env bash
# Takes the README's picture of the demo: plays it for a few seconds on an Xvfb of its own with
# real key presses and saves the window as the game drew it. Needs a build (tools/build.sh).
#
#   tools/demo-screenshot.sh [picture.png]      (default: demo/screenshot.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-demo/screenshot.png}")
scratch=$(mktemp -d)
xvfb= game=
finish() {
  [ -n "$game" ] && kill "$game" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT

# Xvfb picks a free display number and writes it to descriptor 3 once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$scratch/display")

(cd build/demo && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy TARNWICK_UNATTENDED=1 exec ../tarnwick >"$scratch/log") &
game=$!
id=$(timeout 20 xdotool search --sync --name '^Tarnwick$' | head -1)
xdotool windowfocus --sync "$id"
sleep 2
xdotool key Return
sleep 3
xdotool keydown space keydown Left sleep 1.5 keyup Left keydown Up sleep 0.5 keyup Up \
  keydown Right sleep 2.5 keyup Right keydown Left sleep 0.8 keyup Left sleep 0.2 keyup space
import -window "$id" "$out"
xdotool key Escape
wait "$game"
game=
echo "$out"
