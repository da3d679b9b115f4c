#!/usr/bin/env bash
# Frame intervals as a player gets them: the demo runs with vertical sync and frame pacing on (the
# defaults), once on an Xvfb of its own and once off screen, each recording its run with
# --record; the milliseconds that every pass of the main loop handed to loop_wrap are the frame
# intervals. Under Xvfb the demo is played: Enter after a second, then sparks thrown and the
# firefly flown back and forth; off screen it shows its title (no input devices there). The first
# 60 passes (start-up, the first pictures and sounds) are left out.
# Usage: bench/frame_pacing.sh [frames]   (default 900, 15 s at 60 frames a second)
# TARNWICK=path measures another build of the game (an older one, say) on the same demo.
set -euo pipefail
frames=${1:-900}
bench=$(cd "$(dirname "$0")" && pwd)
game=$(realpath "${TARNWICK:-$bench/../build/tarnwick}")
demo=$bench/../build/demo
[ -x "$game" ] && [ -d "$demo" ] || { echo "build the game and the demo first (tools/build.sh)"; exit 1; }

scratch=$(mktemp -d)
xvfb= player=
finish() {
  [ -n "$player" ] && kill "$player" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT

# Median, 90th percentile and maximum of the intervals of a recording, after the first 60.
summary() {
  awk '$1 == "pass" { if (++n > 60) print $2 }' "$1" | sort -n |
    awk '{ a[NR] = $1 } END {
      if (NR == 0) { print "no frames recorded"; exit 1 }
      p90 = int(NR * 0.9 + 0.999999); if (p90 < 1) p90 = 1
      printf "%d frames: median %d ms, 90th percentile %d ms, maximum %d ms\n",
             NR, a[int((NR + 1) / 2)], a[p90], a[NR] }'
}

export SDL_AUDIODRIVER=dummy TARNWICK_UNATTENDED=1

# Xvfb picks a free display number and writes it to descriptor 3 once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(cat "$scratch/display")

(cd "$demo" && SDL_VIDEODRIVER=x11 exec "$game" --frames="$frames" --record="$scratch/x11.rec" >/dev/null) &
game_pid=$!
# The player: keys go to the game's window until the game ends.
(
  id=$(timeout 20 xdotool search --sync --name '^Tarnwick$' | head -1)
  xdotool windowfocus --sync "$id"
  sleep 1
  xdotool key Return
  xdotool keydown space
  while kill -0 "$game_pid" 2>/dev/null; do
    xdotool keydown Left sleep 0.7 keyup Left keydown Right sleep 0.7 keyup Right
  done
) >/dev/null 2>&1 &
player=$!
wait "$game_pid"
wait "$player" 2>/dev/null || true
player=

(cd "$demo" && SDL_VIDEODRIVER=offscreen exec "$game" --frames="$frames" --record="$scratch/offscreen.rec" >/dev/null)

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo "Xvfb:       $(summary "$scratch/x11.rec")"
echo "off screen: $(summary "$scratch/offscreen.rec")"
