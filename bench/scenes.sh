#!/usr/bin/env bash
# Frame time of the scenes a game draws, ours against LÖVE 11.4 drawing the same picture under the
# same SDL video driver, both without vertical sync (ours with --novsync, which also turns its
# frame pacing off). For every scene the two run in turn R times; the lines give the medians of
# the wall-clock milliseconds a frame and of the process's processor time a frame (all threads,
# the GL driver's rasteriser included), timed from inside each script over the frames after a
# warm-up, with the load average before and after the scene.
#
# The scenes (all in a 560 x 750 window cleared to black, the game's logical 750 x 1000 units):
#   mag_opaque       2000 sprites of a 16 x 16 opaque picture magnified to 24-25 pixels
#   mag_translucent  the same with a picture whose alpha runs from 1 to 0.25
#   min_translucent  2000 sprites of a 32 x 32 translucent picture minified to 24-25 pixels,
#                    smoothed (LÖVE's linear filter)
#   mirrored         mag_translucent mirrored left to right
#   eight            2000 sprites of eight translucent pictures in turn (no two neighbours share
#                    a picture)
#   texts            500 texts with colour markup, moved every frame (LÖVE: the same words,
#                    colours and font at the same pixel size, centred on the same points;
#                    glyph placement differs, so its pixels do not match ours)
#   circles          500 dashed circles (36 dashes), moved every frame (LÖVE: 36 one-pixel
#                    rough lines each; its lines cover slightly other pixels than ours)
#   faders           mag_translucent in four layers with a fader of opacity 0.2 above each
#   small_20k, small_320k  20 000 and 320 000 sprites of a 4-unit (3-pixel) square moved every
#                    frame: the cost a moved sprite must not grow with the scene
#   churn_1k, churn_16k    ours only: 1000 and 16 000 sprites made, moved and dropped every frame,
#                    the collector's work on them included: the cost an object must not grow
#   demo_title, demo_play  the demo replaying bench/demo.rec (recorded under Xvfb with xdotool,
#                    16 ms a pass): passes 60-240 of its title, then 350-1100 of a game flown with
#                    the arrows while throwing sparks. LÖVE draws the scene the demo asked for,
#                    pass by pass, from a trace of the same replay (demo_trace.lua, demo_peer.lua):
#                    the same objects, without the demo's logic and sounds
# A sprite i moves around its own point ((37 i) mod 700, (53 i) mod 950) on a circle of 20 units,
# t advancing 0.016 a frame; LÖVE gets each sprite's pixel rectangle from the game's rule (the
# pixel of each corner, the far ones included) and scales its picture to it.
#
# BENCH_SHOT=DIR draws each scene once, static, in both, and compares the two pictures: the
# number of pixels that differ (ImageMagick's compare), the pictures kept in DIR.
# BENCH_KEEP=DIR keeps the games made for the last scene in DIR/ours and DIR/peer (for a profiler).
# Usage: bench/scenes.sh [runs] [video driver] [scene...]   (defaults: 5, offscreen, every scene)
set -euo pipefail
runs=${1:-5}
driver=${2:-offscreen}
shift $(($# < 2 ? $# : 2))
bench=$(cd "$(dirname "$0")" && pwd)
. "$bench/frame_bench.sh"
game=$(realpath "${TARNWICK:-$bench/../build/tarnwick}")
[ -x "$game" ] || { echo "build the game first: $game"; exit 1; }
command -v love >/dev/null || { echo "love is not installed (tools/setup.sh)"; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick is not installed (tools/setup.sh)"; exit 1; }
scenes=("$@")
[ ${#scenes[@]} -gt 0 ] || scenes=(mag_opaque mag_translucent min_translucent mirrored eight texts circles faders
  small_20k small_320k churn_1k churn_16k demo_title demo_play)
shot=${BENCH_SHOT:-}
shot_lua=$([ -n "$shot" ] && echo true || echo false)

if [ -n "${BENCH_KEEP:-}" ]; then
  work=$BENCH_KEEP
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
pictures=$work/pictures
mkdir -p "$pictures"
convert -size 16x16 gradient:red-blue "$pictures/opaque16.png"
convert -size 16x16 'gradient:rgba(255,0,0,1)-rgba(0,0,255,0.25)' "PNG32:$pictures/translucent16.png"
convert -size 32x32 'gradient:rgba(255,255,0,1)-rgba(0,255,255,0.25)' "PNG32:$pictures/translucent32.png"
colours=(red blue lime yellow magenta cyan orange white)
for i in 1 2 3 4 5 6 7 8; do
  convert -size 16x16 "gradient:${colours[i - 1]}-rgba(40,40,40,0.3)" "PNG32:$pictures/p$i.png"
done
convert -size 4x4 xc:white "$pictures/dot.png"

# Each scene is a pair of Lua chunks: ours defines setup() and step(t) (moves the objects), LÖVE's
# setup() and draw(t). Both get n (the count), pos(i, t) (sprite i's logical point) and, for LÖVE,
# rect(x1, y1, x2, y2) (the game's pixel rectangle) and sprite(image, x1, y1, x2, y2) (draws a
# picture over it, mirrored when x2 < x1, as the game does).
declare -A count ours peer filter frames
common_sprites() {  # scene picture count size mirrored
  local mirror=${5:-0}
  count[$1]=$3
  ours[$1]="local s = {}
function setup() for i = 1, n do s[i] = Sprite_Make('$2') end end
function step(t)
  for i = 1, n do
    local x, y = pos(i, t)
    if $mirror == 1 then s[i]:Move(x + $4, y, x, y + $4) else s[i]:Move(x, y, x + $4, y + $4) end
  end
end"
  peer[$1]="local image
function setup() image = love.graphics.newImage('$2.png') end
function draw(t)
  for i = 1, n do
    local x, y = pos(i, t)
    if $mirror == 1 then sprite(image, x + $4, y, x, y + $4) else sprite(image, x, y, x + $4, y + $4) end
  end
end"
}
common_sprites mag_opaque opaque16 2000 32
common_sprites mag_translucent translucent16 2000 32
common_sprites min_translucent translucent32 2000 32
filter[min_translucent]=linear
common_sprites mirrored translucent16 2000 32 1
common_sprites small_20k dot 20000 4
common_sprites small_320k dot 320000 4
frames[small_20k]="10 40" frames[small_320k]="3 10"

count[eight]=2000
ours[eight]="local s = {}
function setup() for i = 1, n do s[i] = Sprite_Make('p' .. (i - 1) % 8 + 1) end end
function step(t)
  for i = 1, n do local x, y = pos(i, t) s[i]:Move(x, y, x + 32, y + 32) end
end"
peer[eight]="local images = {}
function setup() for k = 1, 8 do images[k] = love.graphics.newImage('p' .. k .. '.png') end end
function draw(t)
  for i = 1, n do local x, y = pos(i, t) sprite(images[(i - 1) % 8 + 1], x, y, x + 32, y + 32) end
end"

count[faders]=2000
ours[faders]="local s, f = {}, {}
function setup()
  for i = 1, n do s[i] = Sprite_Make('translucent16') s[i]:SetLayer(i % 4) end
  for k = 0, 3 do f[k] = Fader_Make() f[k]:SetOpacity(0.2) f[k]:SetLayer(k) end
end
function step(t)
  for i = 1, n do local x, y = pos(i, t) s[i]:Move(x, y, x + 32, y + 32) end
end"
peer[faders]="local image
function setup() image = love.graphics.newImage('translucent16.png') end
function draw(t)
  for k = 0, 3 do
    love.graphics.setColor(1, 1, 1, 1)
    for i = 1, n do
      if i % 4 == k then local x, y = pos(i, t) sprite(image, x, y, x + 32, y + 32) end
    end
    love.graphics.setColor(0, 0, 0, 0.2)
    love.graphics.rectangle('fill', 0, 0, 560, 750)
  end
  love.graphics.setColor(1, 1, 1, 1)
end"

# Texts: a word in one colour and a number in another, at the game's default text size (2.5 %
# of the window's height, whose glyphs are those of LÖVE's font at 25 pixels).
count[texts]=500
ours[texts]="local s = {}
function setup()
  for i = 1, n do s[i] = Text_Make('\1Cffe066ff\1Score \1Ca8c8ffff\1' .. i) end
end
function step(t)
  for i = 1, n do local x, y = pos(i, t) s[i]:Move(x, y) end
end"
peer[texts]="local font, texts = nil, {}
function setup()
  font = love.graphics.newFont('font.ttf', 25)
  love.graphics.setFont(font)
  for i = 1, n do
    texts[i] = love.graphics.newText(font, {{1, 0xe0 / 255, 0x66 / 255}, 'Score ', {0xa8 / 255, 0xc8 / 255, 1}, tostring(i)})
  end
end
function draw(t)
  for i = 1, n do
    local x, y = pos(i, t)
    local w, h = texts[i]:getDimensions()
    love.graphics.draw(texts[i], math.floor(x * 560 / 750 - w / 2), math.floor(y * 750 / 1000 - h / 2))
  end
end"

count[circles]=500
ours[circles]="local s = {}
function setup() for i = 1, n do s[i] = Circle_Make() end end
function step(t)
  for i = 1, n do local x, y = pos(i, t) s[i]:Move(x, y, 40) end
end"
peer[circles]="function setup() love.graphics.setLineStyle('rough') love.graphics.setLineWidth(1) end
function draw(t)
  for i = 1, n do local x, y = pos(i, t) dashed_circle(x, y, 40) end
end"

for k in 1k:1000 16k:16000; do
  count[churn_${k%%:*}]=${k#*:}
  frames[churn_${k%%:*}]="10 40"
  ours[churn_${k%%:*}]="local s = {}
function setup() end
function step(t)
  s = {}
  for i = 1, n do local x, y = pos(i, t) s[i] = Sprite_Make('dot') s[i]:Move(x, y, x + 4, y + 4) end
end"
done

# --- the harnesses ---------------------------------------------------------------------------

make_ours() {  # scene dir warm timed
  game_dir "$2"
  cp "$pictures"/*.png "$2/data/"
  cat >"$2/main.lua" <<LUA
local n, warm, timed, shot = ${count[$1]}, $3, $4, $shot_lua
local frame, elapsed, clock0 = 0, 0, 0
local sin, cos = math.sin, math.cos
function pos(i, t) return (i * 37) % 700 + sin(t + i) * 20, (i * 53) % 950 + cos(t + i) * 20 end
${ours[$1]}
setup()
step(0)
-- loop_wrap receives the wall-clock milliseconds of each pass.
function loop(ms)
  frame = frame + 1
  if frame > warm then elapsed = elapsed + ms end
  if frame == warm then clock0 = os.clock() end
  step(shot and 0 or frame * 0.016)
  if frame == warm + timed then
    print(string.format('frame_ms %.4f cpu_ms %.4f', elapsed / timed, (os.clock() - clock0) * 1000 / timed))
    TriggerExit()
  end
end
LUA
}

make_peer() {  # scene dir warm timed
  mkdir -p "$2"
  cp "$pictures"/*.png "$bench/peer_draw.lua" "$2/"
  ln -sf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$2/font.ttf"
  love_conf "$2"
  cat >"$2/main.lua" <<LUA
local n, warm, timed, shot = ${count[$1]}, $3, $4, '${shot}'
local frame, w0, clock0 = 0, 0, 0
local sin, cos = math.sin, math.cos
require 'peer_draw'
function pos(i, t) return (i * 37) % 700 + sin(t + i) * 20, (i * 53) % 950 + cos(t + i) * 20 end
${peer[$1]}
function love.load()
  local f = '${filter[$1]:-nearest}'
  love.graphics.setDefaultFilter(f, f)
  setup()
end
function love.update()
  frame = frame + 1
  if frame == warm then w0, clock0 = love.timer.getTime(), os.clock() end
  if frame == warm + timed then
    print(string.format('frame_ms %.4f cpu_ms %.4f', (love.timer.getTime() - w0) * 1000 / timed,
                        (os.clock() - clock0) * 1000 / timed))
    love.event.quit()
  end
end
function love.draw()
  draw(shot ~= '' and 0 or frame * 0.016)
  if shot ~= '' and frame == 3 then save_shot(shot) end
end
LUA
}

export SDL_VIDEODRIVER=$driver SDL_AUDIODRIVER=dummy TARNWICK_UNATTENDED=1
load() { cut -d' ' -f1 /proc/loadavg; }

# The demo replaying the recording: its title's frames, then the game's. A replay hands the
# scripts the recorded clock, so the frames are timed by the log's time stamps and the
# processor time is the process's own (its ticks in /proc).
demo_passes() {  # scene -> "from to": the passes timed
  [ "$1" = demo_title ] && echo 60 240 || echo 350 1100
}

demo_figures() {  # scene -> "frame_ms cpu_ms"
  local from to
  read -r from to <<<"$(demo_passes "$1")"
  rm -rf "$work/demo"
  cp -r "$bench/../build/demo" "$work/demo"
  cat >>"$work/demo/data/wrap.lua" <<LUA
local passes, demo_step = 0, loop_wrap
local function ticks()
  local file = io.open('/proc/self/stat')
  local stat = file:read('*a')
  file:close()
  local user, system = stat:match('%) %S+' .. string.rep(' %S+', 10) .. ' (%d+) (%d+)')
  return user + system
end
function loop_wrap(ms)
  passes = passes + 1
  if passes == $from or passes == $to then print('bench mark ' .. ticks()) end
  demo_step(ms)
end
LUA
  (cd "$work/demo" && "$game" --novsync --replay="$bench/demo.rec" --frames=$to 2>/dev/null) |
    sed -n 's/^\[f[0-9]* \([0-9.]*\)s .*\] bench mark \([0-9]*\)$/\1 \2/p' |
    awk -v n=$((to - from)) -v hz="$(getconf CLK_TCK)" \
      'NR == 1 {w = $1; c = $2} NR == 2 {printf "%.4f %.4f\n", ($1 - w) * 1000 / n, ($2 - c) * 1000 / hz / n}'
}

# LÖVE's side of a demo scene in a directory: the demo's pictures and the trace of its scene over
# the same replay, up to the last pass timed.
make_demo_peer() {  # scene dir
  local from to
  read -r from to <<<"$(demo_passes "$1")"
  rm -rf "$work/trace"
  cp -r "$bench/../build/demo" "$work/trace"
  cat "$bench/demo_trace.lua" >>"$work/trace/data/wrap.lua"
  (cd "$work/trace" && "$game" --novsync --replay="$bench/demo.rec" --frames=$to >/dev/null 2>&1)
  mkdir -p "$2"
  cp "$work/trace/data/"*.png "$work/trace/trace.txt" "$bench/peer_draw.lua" "$bench/demo_peer.lua" "$2/"
  ln -sf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$2/font.ttf"
  love_conf "$2"
  {
    printf 'bench_from, bench_to = %d, %d\n' "$from" "$to"
    [ -z "$shot" ] || printf "bench_shot = '%s'\n" "$shot"
    echo 'require "demo_peer"'
  } >"$2/main.lua"
}

if [ -n "$shot" ]; then
  mkdir -p "$shot"
  for scene in "${scenes[@]}"; do
    rm -rf "$work/ours" "$work/peer"
    if [ "${scene#demo_}" != "$scene" ]; then
      make_demo_peer "$scene" "$work/peer"
      read -r _ to <<<"$(demo_passes "$scene")"
      (cd "$work/trace" && "$game" --novsync --replay="$bench/demo.rec" --frames=$to \
        --screenshot="$shot/$scene-ours.png" >/dev/null 2>&1)
    else
      [ -n "${peer[$scene]:-}" ] || continue
      make_ours "$scene" "$work/ours" 1000 1
      make_peer "$scene" "$work/peer" 1000 1
      (cd "$work/ours" && "$game" --novsync --frames=3 --screenshot="$shot/$scene-ours.png" >/dev/null 2>&1)
    fi
    (cd "$work/peer" && love . >/dev/null 2>&1) && mv "$shot/peer.png" "$shot/$scene-peer.png"
    convert "$shot/$scene-peer.png" -alpha off "PNG24:$shot/$scene-peer.png"
    differing=$(compare -metric AE "$shot/$scene-ours.png" "$shot/$scene-peer.png" null: 2>&1 || true)
    rounding=$(compare -metric AE -fuzz 2% "$shot/$scene-ours.png" "$shot/$scene-peer.png" null: 2>&1 || true)
    printf '%-16s %s of 420000 pixels differ, %s by more than 2 %%\n' "$scene" "$differing" "$rounding"
  done
  exit 0
fi

printf 'driver %s, %d runs each, medians; wall ms / processor ms a frame\n' "$driver" "$runs"
printf '%-16s %18s %18s %14s %s\n' scene tarnwick 'love 11.4' 'ratio' 'load'
for scene in "${scenes[@]}"; do
  before=$(load)
  om=() oc=() pm=() pc=()
  read -r warm timed <<<"${frames[$scene]:-60 300}"
  rm -rf "$work/ours" "$work/peer"
  if [ -n "${ours[$scene]:-}" ]; then make_ours "$scene" "$work/ours" "$warm" "$timed"; fi
  if [ -n "${peer[$scene]:-}" ]; then make_peer "$scene" "$work/peer" "$warm" "$timed"; fi
  if [ "${scene#demo_}" != "$scene" ]; then make_demo_peer "$scene" "$work/peer"; fi
  for ((i = 0; i < runs; i++)); do
    if [ "${scene#demo_}" != "$scene" ]; then
      read -r ms cpu <<<"$(demo_figures "$scene")"
    else
      read -r ms cpu <<<"$(figures "$work/ours" "$game" --novsync)"
    fi
    om+=("$ms") oc+=("$cpu")
    if [ -d "$work/peer" ]; then
      read -r ms cpu <<<"$(figures "$work/peer" love .)"
      pm+=("$ms") pc+=("$cpu")
    fi
  done
  mo=$(median "${om[@]}") co=$(median "${oc[@]}")
  if [ ${#pm[@]} -gt 0 ]; then
    mp=$(median "${pm[@]}") cp=$(median "${pc[@]}")
    printf '%-16s %8.2f / %7.2f %8.2f / %7.2f %5.2f / %5.2f  %s-%s\n' "$scene" "$mo" "$co" "$mp" "$cp" \
      "$(echo "$mo/$mp" | bc -l)" "$(echo "$co/$cp" | bc -l)" "$before" "$(load)"
  else
    printf '%-16s %8.2f / %7.2f %18s %13s  %s-%s\n' "$scene" "$mo" "$co" - - "$before" "$(load)"
  fi
  case $scene in
    small_*|churn_*) printf '%-16s   per object: %.3f us / %.3f us\n' '' "$(echo "$mo*1000/${count[$scene]}" | bc -l)" \
                       "$(echo "$co*1000/${count[$scene]}" | bc -l)" ;;
  esac
done
