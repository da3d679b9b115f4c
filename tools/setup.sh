#!/usr/bin/env bash
# Installs, by package name from Debian's registry, everything the build, the tests and the
# benchmarks need. Idempotent: when every package is present it changes nothing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config patch dpkg-dev ca-certificates
  libsdl2-dev libboost-dev
  libvorbis-dev libopusfile-dev libflac-dev libmpg123-dev libmodplug-dev libfluidsynth-dev
  libpng-dev libdeflate-dev libjpeg62-turbo-dev libfreetype-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils
  googletest libgtest-dev
  xvfb xdotool x11-utils imagemagick libx11-dev openbox wmctrl
  fonts-dejavu-core binutils
  libstb-dev love
  valgrind
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Source packages (Lua, luabind, SDL2_mixer) come from the same suite's deb-src entry.
need_src=0
if ! grep -rqsE '^Types:.*deb-src|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  need_src=1
fi

if [ ${#missing[@]} -eq 0 ] && [ $need_src -eq 0 ]; then
  exit 0
fi

# The source entry follows the machine's own binary entries, whichever mirror they name.
if [ $need_src -eq 1 ]; then
  . /etc/os-release
  bash "$(dirname "$0")/deb-src.sh" "$VERSION_CODENAME" /etc/apt /etc/apt/sources.list.d
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
