#!/usr/bin/env bash
# Frame time with 2000 sprites that the script moves every frame, ours against LÖVE 11.4
# drawing the same scene under the same SDL video driver without vertical sync. Each run draws
# 60 frames to warm up, then times 300 frames from inside the script; the figure is the median
# of N alternating runs.
# Usage: bench/sprites.sh [runs] [video driver]   (defaults: 7, offscreen; "x11" needs DISPLAY)
set -euo pipefail
runs=${1:-7}
driver=${2:-offscreen}
game=$(cd "$(dirname "$0")/.." && pwd)/build/tarnwick
[ -x "$game" ] || { echo "build the game first: $game"; exit 1; }
command -v love >/dev/null || { echo "love is not installed (tools/setup.sh)"; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick is not installed (tools/setup.sh)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ours/data" "$work/peer"
convert -size 16x16 gradient:red-blue "$work/ours/data/s.png"
cp "$work/ours/data/s.png" "$work/peer/s.png"
ln -s /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$work/ours/Sansation_Regular.ttf"

# Both scenes: sprite i circles around its own point; about 25 x 25 pixels in a 560 x 750
# window (32 logical units are 24 pixels, and a sprite's quad reaches one pixel past its corner).
cat > "$work/ours/data/wrap.lua" <<'LUA'
function core__loadfile(name) dofile(name) end
function loop_wrap(ms) loop(ms) end
LUA
cat > "$work/ours/main.lua" <<'LUA'
local n, sprites, frame, t, elapsed = 2000, {}, 0, 0, 0
for i = 1, n do sprites[i] = Sprite_Make('s') end
-- loop_wrap receives the wall-clock milliseconds of each pass.
function loop(ms)
  frame = frame + 1
  t = t + 0.016
  if frame > 60 then elapsed = elapsed + ms end
  for i = 1, n do
    local x = (i * 37) % 700 + math.sin(t + i) * 20
    local y = (i * 53) % 950 + math.cos(t + i) * 20
    sprites[i]:Move(x, y, x + 32, y + 32)
  end
  if frame == 360 then print(string.format('frame_ms %.4f', elapsed / 300)); TriggerExit() end
end
LUA
cat > "$work/peer/conf.lua" <<'LUA'
function love.conf(t)
  t.window.width, t.window.height, t.window.vsync = 560, 750, 0
  t.modules.audio, t.modules.sound, t.modules.joystick = false, false, false
end
LUA
cat > "$work/peer/main.lua" <<'LUA'
local n, frame, t, image, w0 = 2000, 0, 0, nil, nil
function love.load() image = love.graphics.newImage('s.png') end
function love.update()
  frame = frame + 1
  t = t + 0.016
  if frame == 60 then w0 = love.timer.getTime() end
  if frame == 360 then
    print(string.format('frame_ms %.4f', (love.timer.getTime() - w0) * 1000 / 300))
    love.event.quit()
  end
end
function love.draw()
  for i = 1, n do
    local x = ((i * 37) % 700 + math.sin(t + i) * 20) * 560 / 750
    local y = ((i * 53) % 950 + math.cos(t + i) * 20) * 750 / 1000
    love.graphics.draw(image, x, y, 0, 25 / 16, 25 / 16)
  end
end
LUA

export SDL_VIDEODRIVER=$driver SDL_AUDIODRIVER=dummy TARNWICK_UNATTENDED=1
frame_ms() {  # directory command... -> the frame_ms figure the run printed
  local dir=$1
  shift
  (cd "$dir" && "$@" 2>/dev/null) | sed -n 's/.*frame_ms \([0-9.]*\).*/\1/p' | tail -n 1
}
ours=() peer=()
for ((i = 0; i < runs; i++)); do
  ours+=("$(frame_ms "$work/ours" "$game")")
  peer+=("$(frame_ms "$work/peer" love .)")
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mo=$(median "${ours[@]}")
mp=$(median "${peer[@]}")
printf 'driver %s, %d runs each, 2000 moving sprites, median frame time over 300 frames:\n' "$driver" "$runs"
printf '  tarnwick  %8.3f ms   (runs: %s)\n' "$mo" "${ours[*]}"
printf '  love 11.4 %8.3f ms   (runs: %s)\n' "$mp" "${peer[*]}"
printf '  ratio ours / peer: %.2f (goal <= 0.8)\n' "$(echo "$mo/$mp" | bc -l)"
