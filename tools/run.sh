#!/usr/bin/env bash
# Builds Tarnwick and runs the sample game. Without a display the window is made off screen.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
cd sample
# The game font is not ours to ship: DejaVu Sans stands in until a Sansation_Regular.ttf is
# placed here.
[ -e Sansation_Regular.ttf ] || ln -s /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf Sansation_Regular.ttf
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export SDL_VIDEODRIVER=offscreen TARNWICK_UNATTENDED=1
fi
exec ../build/tarnwick "$@"
