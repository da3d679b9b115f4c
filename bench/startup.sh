#!/usr/bin/env bash
# Time from process start to the end of the first presented frame, ours against LÖVE 11.4
# measured the same way in the same run: both draw their first frame in a 560 x 750 window
# under the same SDL video driver, present it through SDL_GL_SwapWindow and quit from inside
# it. A preloaded shim (first_frame.c) stamps the wall clock once the first swap has returned
# and GL has finished; the start is stamped just before the process is started. The time to
# the process's exit is shown as well. Medians of N alternating runs.
# Usage: bench/startup.sh [runs] [video driver]   (defaults: 21, offscreen; "x11" needs DISPLAY)
set -euo pipefail
runs=${1:-21}
driver=${2:-offscreen}
bench=$(cd "$(dirname "$0")" && pwd)
game=$bench/../build/tarnwick
[ -x "$game" ] || { echo "build the game first: $game"; exit 1; }
command -v love >/dev/null || { echo "love is not installed (tools/setup.sh)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/first_frame.so" "$bench/first_frame.c" -ldl
cc -O2 -o "$work/floor" "$bench/startup_floor.c" $(pkg-config --cflags --libs sdl2) -lGL
mkdir -p "$work/ours/data" "$work/peer"
# The game loads its font at start-up; DejaVu Sans stands in for the game's own.
ln -s /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$work/ours/Sansation_Regular.ttf"
cat > "$work/ours/data/wrap.lua" <<'LUA'
function core__loadfile(name) dofile(name) end
function loop_wrap(ms) loop(ms) end
LUA
# The first loop call follows the first frame's swap.
echo 'function loop(ms) TriggerExit() end' > "$work/ours/main.lua"
# LÖVE with its default modules, in a window of the game's size (ours is resizable, so is this).
cat > "$work/peer/conf.lua" <<'LUA'
function love.conf(t) t.window.width, t.window.height, t.window.resizable = 560, 750, true end
LUA
# love.run presents right after love.draw; the quit event ends the next pass.
echo 'function love.draw() love.event.quit() end' > "$work/peer/main.lua"

export SDL_VIDEODRIVER=$driver SDL_AUDIODRIVER=dummy TARNWICK_UNATTENDED=1
stamp="$work/first_frame"
time_of() {  # command... -> "first-frame-µs exit-µs" to stdout
  local start end frame status=0
  rm -f "$stamp"
  start=$(date +%s%N)
  LD_PRELOAD="$work/first_frame.so" FIRST_FRAME_FILE="$stamp" "$@" >/dev/null 2>&1 || status=$?
  end=$(date +%s%N)
  [ -s "$stamp" ] && [ "$status" = 0 ] || { echo "$* presented no frame or failed (exit $status)" >&2; exit 1; }
  frame=$(cat "$stamp")
  echo "$(( (frame - start) / 1000 )) $(( (end - start) / 1000 ))"
}
ours_frame=() ours_exit=() peer_frame=() peer_exit=() floor_frame=() floor_exit=()
for ((i = 0; i < runs; i++)); do
  read -r f e < <(cd "$work/ours" && time_of "$game") || exit 1
  ours_frame+=("$f") ours_exit+=("$e")
  read -r f e < <(cd "$work/peer" && time_of love .) || exit 1
  peer_frame+=("$f") peer_exit+=("$e")
  read -r f e < <(cd "$work" && time_of ./floor) || exit 1
  floor_frame+=("$f") floor_exit+=("$e")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms() { echo "$1/1000" | bc -l; }
mof=$(median "${ours_frame[@]}") moe=$(median "${ours_exit[@]}")
mpf=$(median "${peer_frame[@]}") mpe=$(median "${peer_exit[@]}")
mff=$(median "${floor_frame[@]}") mfe=$(median "${floor_exit[@]}")
printf 'driver %s, %d runs each, load %s, medians:\n' "$driver" "$runs" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '            first frame      exit\n'
printf '  tarnwick  %8.1f ms  %8.1f ms\n' "$(ms "$mof")" "$(ms "$moe")"
printf '  love 11.4 %8.1f ms  %8.1f ms\n' "$(ms "$mpf")" "$(ms "$mpe")"
printf '  SDL floor %8.1f ms  %8.1f ms\n' "$(ms "$mff")" "$(ms "$mfe")"
printf '  ratio ours / peer, first frame: %.2f (goal <= 0.6); exit: %.2f\n' \
  "$(echo "$mof/$mpf" | bc -l)" "$(echo "$moe/$mpe" | bc -l)"
printf '  ratio floor / peer, first frame: %.2f\n' "$(echo "$mff/$mpf" | bc -l)"
