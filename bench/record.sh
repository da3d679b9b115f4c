#!/usr/bin/env bash
# What --record costs a frame: the demo off screen without vertical sync (frames as fast as they
# come), its title running by itself, with and without --record, in turn. A second pair of runs
# also takes every reading a script can take in every frame (os.time, os.clock, two os.date forms,
# ten math.random numbers), each of which but the random numbers goes into the recording. The
# milliseconds a frame takes are timed between pass 100 and the last pass from the log's own time
# stamps; the lines give the median over the runs, with the load average before and after.
# Usage: bench/record.sh [runs] [frames]   (default 5 runs of 1500 frames)
# TARNWICK=path measures another build of the game on the same demo.
set -euo pipefail
bench=$(cd "$(dirname "$0")" && pwd)
game=$(realpath "${TARNWICK:-$bench/../build/tarnwick}")
runs=${1:-5} frames=${2:-1500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$bench/../build/demo" "$work/game"
cat >>"$work/game/data/wrap.lua" <<EOF
local passes, demo_step = 0, loop_wrap
function loop_wrap(ms)
  passes = passes + 1
  if os.getenv("BENCH_READINGS") == "1" then
    os.time() os.clock() os.date() os.date("*t")
    for i = 1, 10 do math.random() end
  end
  if passes == 100 or passes == $frames then print("bench mark") end
  demo_step(ms)
end
EOF
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TARNWICK_UNATTENDED=1

# Milliseconds a frame of one run; the arguments go to the game.
frame_ms() {
  (cd "$work/game" && "$game" --novsync --frames="$frames" "$@") |
    sed -n 's/^\[f[0-9]* \([0-9.]*\)s .*\] bench mark$/\1/p' |
    awk -v n=$((frames - 100)) 'NR == 1 {a = $1} NR == 2 {printf "%.3f\n", ($1 - a) * 1000 / n}'
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for readings in "" 1; do
  : >"$work/plain"
  : >"$work/record"
  for ((i = 0; i < runs; ++i)); do
    BENCH_READINGS=$readings frame_ms >>"$work/plain"
    BENCH_READINGS=$readings frame_ms --record="$work/run.rec" >>"$work/record"
  done
  label=${readings:+", readings every frame"}
  echo "demo title$label: $(median <"$work/plain") ms a frame, with --record $(median <"$work/record") ms" \
    "(recording of the last run: $(wc -c <"$work/run.rec") bytes)"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
