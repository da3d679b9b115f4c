#!/usr/bin/env bash
# Builds Tarnwick and plays the demo game from the game directory the build assembles in
# build/demo. Without a display the game runs off screen, silently, until interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
cd build/demo
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} TARNWICK_UNATTENDED=1
fi
exec ../tarnwick "$@"
