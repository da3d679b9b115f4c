#!/usr/bin/env bash
# Instruction counts (valgrind's callgrind) for a fixed run of the real game: start-up, then
# exactly N frames (default 100) of a fixed scene, then shutdown. Instruction counts hardly move
# with the machine's load, so a change in cost shows here when wall-clock times are noise.
#
# The scene: a script that moves every object each frame. When the runtime offers sprites
# (Sprite_Make), it makes S of them (default 2000) from one 32 x 32 picture and moves each one
# every frame; otherwise the frames only run the main loop and the script call.
#
# The GL driver is Mesa's software renderer (llvmpipe) off screen. Its rasteriser runs in the
# calling thread (LP_NUM_THREADS=0), so that the pixels' cost is counted once, inside the frame's
# glFlush, instead of in worker threads that valgrind runs one at a time and that wait for each
# other (the threaded run of 100 frames x 2000 sprites took over 15 minutes). With
# CALLGRIND_RASTER=0 the driver bins the frame's triangles but draws no pixel (LP_NO_RAST=1): a
# quicker count of what the game asks of the driver, without the per-pixel work.
#
# Usage: bench/callgrind_frames.sh [frames] [sprites]   (TARNWICK_GAME: another build of the game)
# Prints the whole run's count and the marginal count of one frame (a run of N frames against a
# shorter one), split into the library's frame step (with the driver's work in glFlush shown apart)
# and the script; the N-frame profile is kept in build/callgrind.frames.out for callgrind_annotate.
set -euo pipefail
frames=${1:-100}
sprites=${2:-2000}
root=$(cd "$(dirname "$0")/.." && pwd)
game=${TARNWICK_GAME:-$root/build/tarnwick}
[ -x "$game" ] || { echo "build the game first: $game"; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
# The game loads its font at start-up; DejaVu Sans stands in for the game's own.
ln -s /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$work/Sansation_Regular.ttf"
convert -size 32x32 gradient:red-blue "PNG32:$work/data/bench.png"
cat > "$work/data/wrap.lua" <<'LUA'
function core__loadfile(name) dofile(name) end
function loop_wrap(ms) loop(ms) end
LUA
cat > "$work/main.lua" <<LUA
local frames, count = tonumber(os.getenv("BENCH_FRAMES")), $sprites
local objects = {}
if Sprite_Make then
  for i = 1, count do objects[i] = Sprite_Make("bench") end
end
local n = 0
function loop(ms)
  n = n + 1
  -- Positions depend on the frame number only, never on time, so every run does the same work.
  for i = 1, #objects do
    local x = (i * 37 + n * 3) % 718
    local y = (i * 91 + n * 5) % 968
    objects[i]:Move(x, y, x + 32, y + 32)
  end
  if n == frames then
    print(string.format("bench: %d frames, %d objects", n, #objects))
    TriggerExit()
  end
end
LUA

# The game's clock comes from a recording that hands every frame 16 ms and no input: the input
# step replays every 10 ms of elapsed time, so under valgrind's slowed-down clock its count would
# grow with the machine's load.
{
  echo "tarnwick-recording 1"
  for ((i = 0; i <= frames; i++)); do
    printf 'focus 1 0\ninput 1\n-2 -1 0 0 0 %d 0 0 0 0\npass 16\n' $((100 + 16 * i))
  done
} >"$work/steady.rec"

# run <frames> <profile>: the game under callgrind for that many frames.
run() {
  local log=$work/log.$1
  (cd "$work" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TARNWICK_UNATTENDED=1 \
    LP_NUM_THREADS=0 BENCH_FRAMES=$1 env $no_raster valgrind --tool=callgrind --callgrind-out-file="$2" "$game" \
    --replay="$work/steady.rec" >"$log" 2>"$work/err") || {
    echo "the game failed under valgrind:"; tail -n 20 "$log" "$work/err"; exit 1; }
  grep -q "bench: $1 frames" "$log" || { echo "the run did not reach frame $1"; tail "$log"; exit 1; }
}
# inclusive <profile> <function name pattern>: the summed inclusive counts of the functions whose
# name matches (each function once, recursion levels left out).
inclusive() {
  callgrind_annotate --inclusive=yes --auto=no --threshold=100 "$1" 2>/dev/null |
    awk -v pat="$2" '/^ *[0-9,]+ \( *[0-9.]+%\)  [^ ]/ && $0 ~ pat && $0 !~ /'"'"'[0-9]/ {
      gsub(",", "", $1); sum += $1 } END { printf "%.0f\n", sum }'
}
# driver <profile>: what the window step's own GL calls cost, inclusive (clear, projection, flush;
# the driver has no symbols, so these are the window step's callees without a name).
driver() {
  callgrind_annotate --inclusive=yes --auto=no --tree=calling --threshold=100 "$1" 2>/dev/null |
    awk '/^ *[0-9,]+ \( *[0-9.]+%\)  \*  .*:QuibWindow::Think\(int\) / { inside = 1; next }
         inside && !/^ *[0-9,]+ \( *[0-9.]+%\)  >/ { inside = 0 }
         inside && / >   \?\?\?:0x/ { gsub(",", "", $1); sum += $1 } END { printf "%.0f\n", sum }'
}
total() { grep -m1 '^summary:' "$1" | awk '{print $2}'; }

no_raster=
[ "${CALLGRIND_RASTER:-1}" = 0 ] && no_raster=LP_NO_RAST=1

# The marginal cost of a frame: a run of N frames against a run of R (10, or 1 for runs of up to
# 20 frames), same start-up and shutdown, so the difference is N - R frames of the loop. The first
# frames also compile the driver's shaders for what they draw; 10 keep that out.
ref=$((frames > 20 ? 10 : 1))
long=$root/build/callgrind.frames.out
short=$work/callgrind.ref.out
run "$frames" "$long"
run "$ref" "$short"
objects=$(grep -o "bench: $frames frames, [0-9]* objects" "$work/log.$frames" | awk '{print $4}')
per_frame() { echo $(( ($1 - $2) / (frames - ref) )); }
whole=$(total "$long")
startup=$(total "$short")
think=$(per_frame "$(inclusive "$long" ':System::Think\\(\\) ')" "$(inclusive "$short" ':System::Think\\(\\) ')")
render=$(per_frame "$(inclusive "$long" ':SceneTableau::Render\(\) ')" "$(inclusive "$short" ':SceneTableau::Render\(\) ')")
flush=$(per_frame "$(driver "$long")" "$(driver "$short")")
script=$(per_frame "$(inclusive "$long" ':lua_pcall ')" "$(inclusive "$short" ':lua_pcall ')")
printf 'callgrind, %d frames, %s moved objects, %s (commit %s)\n' "$frames" "$objects" \
  "$([ -n "$no_raster" ] && echo "pixels not drawn" || echo "pixels drawn")" "$(git -C "$root" rev-parse --short HEAD)"
printf '  whole run              %13s Ir   (run of %d frames: %s Ir)\n' "$whole" "$ref" "$startup"
printf '  per frame: System::Think %11s Ir   (pacing, events, drawing, swap)\n' "$think"
printf '      of which scene       %11s Ir   (the scene tree'"'"'s drawing calls; the driver batches them)\n' "$render"
printf '      and window GL calls %11s Ir   (clear, projection, glFlush: the driver draws the frame)\n' "$flush"
printf '             loop_wrap     %11s Ir   (the script and what it calls)\n' "$script"
printf '             together      %11s Ir\n' "$((think + script))"
