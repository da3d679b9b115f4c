#!/usr/bin/env bash
# Frame time with N sprites (default 2000) that the script moves every frame, ours against LÖVE
# 11.4 drawing the same picture under the same SDL video driver, both without vertical sync (ours
# then paces no frames either). Each run draws 60 frames to warm up, then times 300 frames from
# inside the script; the figures are the medians of R alternating runs: wall-clock milliseconds
# a frame, and the process's processor time a frame (all its threads, the GL driver's rasteriser
# included), which a loaded machine disturbs less.
#
# Both draw the same pixels: the 16 x 16 picture stretched over the same whole-pixel rectangles
# (a sprite 32 logical units wide reaches from the pixel of its left corner to the pixel of its
# right one, 24 or 25 pixels), magnified without smoothing, blended by its alpha, over a window of
# 560 x 750 cleared to black every frame.
# Usage: bench/sprites.sh [runs] [video driver] [sprites]   (defaults: 7, offscreen, 2000;
# "x11" needs DISPLAY)
set -euo pipefail
runs=${1:-7}
driver=${2:-offscreen}
count=${3:-2000}
game=$(cd "$(dirname "$0")/.." && pwd)/build/tarnwick
[ -x "$game" ] || { echo "build the game first: $game"; exit 1; }
command -v love >/dev/null || { echo "love is not installed (tools/setup.sh)"; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick is not installed (tools/setup.sh)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/frame_bench.sh"
game_dir "$work/ours"
mkdir -p "$work/peer"
convert -size 16x16 gradient:red-blue "$work/ours/data/s.png"
cp "$work/ours/data/s.png" "$work/peer/s.png"

# Sprite i circles around its own point in the logical 750 x 1000 space that our window maps
# onto 560 x 750 pixels.
cat > "$work/ours/main.lua" <<LUA
local n, sprites, frame, t, elapsed, clock0 = $count, {}, 0, 0, 0, 0
for i = 1, n do sprites[i] = Sprite_Make('s') end
-- loop_wrap receives the wall-clock milliseconds of each pass.
function loop(ms)
  frame = frame + 1
  t = t + 0.016
  if frame > 60 then elapsed = elapsed + ms end
  if frame == 60 then clock0 = os.clock() end
  for i = 1, n do
    local x = (i * 37) % 700 + math.sin(t + i) * 20
    local y = (i * 53) % 950 + math.cos(t + i) * 20
    sprites[i]:Move(x, y, x + 32, y + 32)
  end
  if frame == 360 then
    print(string.format('frame_ms %.4f cpu_ms %.4f', elapsed / 300, (os.clock() - clock0) * 1000 / 300))
    TriggerExit()
  end
end
LUA
love_conf "$work/peer"
cat > "$work/peer/main.lua" <<LUA
local n, frame, t, image, w0, clock0 = $count, 0, 0, nil, nil, nil
local floor = math.floor
function love.load()
  love.graphics.setDefaultFilter('nearest', 'nearest')
  image = love.graphics.newImage('s.png')
end
function love.update()
  frame = frame + 1
  t = t + 0.016
  if frame == 60 then w0, clock0 = love.timer.getTime(), os.clock() end
  if frame == 360 then
    print(string.format('frame_ms %.4f cpu_ms %.4f', (love.timer.getTime() - w0) * 1000 / 300,
                        (os.clock() - clock0) * 1000 / 300))
    love.event.quit()
  end
end
function love.draw()
  for i = 1, n do
    local x = (i * 37) % 700 + math.sin(t + i) * 20
    local y = (i * 53) % 950 + math.cos(t + i) * 20
    -- The game's rectangle: whole pixels from corner to corner, the far ones included.
    local x1, y1 = floor(x * 560 / 750), floor(y * 750 / 1000)
    local x2, y2 = floor((x + 32) * 560 / 750), floor((y + 32) * 750 / 1000)
    love.graphics.draw(image, x1, y1, 0, (x2 - x1 + 1) / 16, (y2 - y1 + 1) / 16)
  end
end
LUA

export SDL_VIDEODRIVER=$driver SDL_AUDIODRIVER=dummy TARNWICK_UNATTENDED=1
ours_ms=() ours_cpu=() peer_ms=() peer_cpu=()
for ((i = 0; i < runs; i++)); do
  read -r ms cpu <<<"$(figures "$work/ours" "$game" --novsync)"
  ours_ms+=("$ms") ours_cpu+=("$cpu")
  read -r ms cpu <<<"$(figures "$work/peer" love .)"
  peer_ms+=("$ms") peer_cpu+=("$cpu")
done
mo=$(median "${ours_ms[@]}") mp=$(median "${peer_ms[@]}")
co=$(median "${ours_cpu[@]}") cp=$(median "${peer_cpu[@]}")
printf 'driver %s, %d runs each, %d moving sprites, medians over 300 frames (load %s):\n' "$driver" "$runs" \
  "$count" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '  tarnwick  %8.3f ms a frame, %8.3f ms processor time   (runs: %s)\n' "$mo" "$co" "${ours_ms[*]}"
printf '  love 11.4 %8.3f ms a frame, %8.3f ms processor time   (runs: %s)\n' "$mp" "$cp" "${peer_ms[*]}"
printf '  ratio ours / peer: %.2f a frame (goal <= 0.8), %.2f processor time\n' "$(echo "$mo/$mp" | bc -l)" \
  "$(echo "$co/$cp" | bc -l)"
