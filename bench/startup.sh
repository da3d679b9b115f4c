#!/usr/bin/env bash
# Time from process start to the first swapped frame, ours against LÖVE 11.4 with the same
# wall-clock method: each program draws one frame, asks to quit from inside it and exits;
# the time is from just before the process starts to its exit, median of N alternating runs.
# Usage: bench/startup.sh [runs] [video driver]   (defaults: 21, offscreen; "x11" needs DISPLAY)
set -euo pipefail
runs=${1:-21}
driver=${2:-offscreen}
game=$(cd "$(dirname "$0")/.." && pwd)/build/tarnwick
[ -x "$game" ] || { echo "build the game first: $game"; exit 1; }
command -v love >/dev/null || { echo "love is not installed (tools/setup.sh)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ours/data" "$work/peer"
# The game loads its font at start-up; DejaVu Sans stands in for the game's own.
ln -s /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$work/ours/Sansation_Regular.ttf"
cat > "$work/ours/data/wrap.lua" <<'LUA'
function core__loadfile(name) dofile(name) end
function loop_wrap(ms) loop(ms) end
LUA
echo 'function loop(ms) TriggerExit() end' > "$work/ours/main.lua"
echo 'function love.draw() love.event.quit() end' > "$work/peer/main.lua"

export SDL_VIDEODRIVER=$driver SDL_AUDIODRIVER=dummy TARNWICK_UNATTENDED=1
ms_of() {  # command... -> wall milliseconds, to stdout
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
ours=() peer=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(cd "$work/ours" && ms_of "$game")")
  peer+=("$(cd "$work/peer" && ms_of love .)")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mo=$(median "${ours[@]}")
mp=$(median "${peer[@]}")
printf 'driver %s, %d runs each, median start to first frame (and exit):\n' "$driver" "$runs"
printf '  tarnwick  %7.1f ms\n  love 11.4 %7.1f ms\n' "$(echo "$mo/1000" | bc -l)" "$(echo "$mp/1000" | bc -l)"
printf '  ratio ours / peer: %.2f (goal <= 0.6)\n' "$(echo "$mo/$mp" | bc -l)"
