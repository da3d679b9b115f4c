#!/usr/bin/env bash
# Builds Tarnwick and runs the sample game. Without a display the window is made off screen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
cd sample
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=offscreen TARNWICK_UNATTENDED=1
fi
exec ../build/tarnwick "$@"
