#!/usr/bin/env bash
# Builds Tarnwick and plays the demo game from the game directory the build assembles in
# build/demo. Without a display nobody can play, so the game runs off screen and silent for ten
# seconds of its title and play, then leaves its last picture in build/demo-offscreen.png;
# arguments replace that default.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh
cd build/demo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} TARNWICK_UNATTENDED=1
  if [ $# -eq 0 ]; then
    set -- --frames=600 --screenshot=../demo-offscreen.png
    echo "No display: running the demo off screen for 600 frames; its last frame goes to build/demo-offscreen.png"
  fi
fi
exec ../tarnwick "$@"
