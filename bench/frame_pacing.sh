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
bench=$(cd "$(dirname "$0")" && pwd)
game=$(realpath "${TARNWICK:-$bench/../build/tarnwick}")
demo=$bench/../build/demo
export SDL_AUDIODRIVER=dummy TARNWICK_UNATTENDED=1

# Inside xvfb-run: the game plays for `frames` frames, recording to `recording`.
if [ "${1:-}" = --play ]; then
  frames=$2 recording=$3
  (cd "$demo" && SDL_VIDEODRIVER=x11 exec "$game" --frames="$frames" --record="$recording" >/dev/null) &
  game_pid=$!
  id=$(timeout 20 xdotool search --sync --name '^Tarnwick$' | head -1)
  xdotool windowfocus --sync "$id"
  sleep 1
  xdotool key Return keydown space
  while kill -0 "$game_pid" 2>/dev/null; do
    xdotool keydown Left sleep 0.7 keyup Left keydown Right sleep 0.7 keyup Right 2>/dev/null || true
  done
  wait "$game_pid"
  exit
fi

frames=${1:-900}
[ -x "$game" ] && [ -d "$demo" ] || { echo "build the game and the demo first (tools/build.sh)"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Median, 90th percentile and maximum of the intervals of a recording, after the first 60.
summary() {
  awk '$1 == "pass" { if (++n > 60) print $2 }' "$1" | sort -n |
    awk '{ a[NR] = $1 } END {
      if (NR == 0) { print "no frames recorded"; exit 1 }
      p90 = int(NR * 0.9 + 0.999999); if (p90 < 1) p90 = 1
      printf "%d frames: median %d ms, 90th percentile %d ms, maximum %d ms\n",
             NR, a[int((NR + 1) / 2)], a[p90], a[NR] }'
}

xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" --play "$frames" "$scratch/x11.rec"
(cd "$demo" && SDL_VIDEODRIVER=offscreen exec "$game" --frames="$frames" --record="$scratch/offscreen.rec" >/dev/null)

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo "Xvfb:       $(summary "$scratch/x11.rec")"
echo "off screen: $(summary "$scratch/offscreen.rec")"
