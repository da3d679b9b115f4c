# Sourced by the frame-time benchmarks: the frame of a game of ours and of LÖVE's, the figures a
# run prints from inside its script, and the median of a list of them.

# directory -> a game of ours there without its main.lua: DejaVu Sans standing in for the game's
# font, and a wrapper that hands every pass to the main script's loop(ms)
game_dir() {
  mkdir -p "$1/data"
  ln -sf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$1/Sansation_Regular.ttf"
  cat >"$1/data/wrap.lua" <<'LUA'
function core__loadfile(name) dofile(name) end
function loop_wrap(ms) loop(ms) end
LUA
}

# directory -> its conf.lua: LÖVE in the game's 560 x 750 window, no vertical sync, no sound or
# joysticks
love_conf() {
  cat >"$1/conf.lua" <<'LUA'
function love.conf(t)
  t.window.width, t.window.height, t.window.vsync = 560, 750, 0
  t.modules.audio, t.modules.sound, t.modules.joystick = false, false, false
end
LUA
}

# directory command... -> "frame_ms cpu_ms" as the run printed them
figures() {
  local dir=$1
  shift
  (cd "$dir" && "$@" 2>/dev/null) | sed -n 's/.*frame_ms \([0-9.]*\) cpu_ms \([0-9.]*\).*/\1 \2/p' | tail -n 1
}

# numbers... -> their median (the upper one of an even count's middle two)
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
