#!/usr/bin/env bash
# Fetches the pristine Lua 5.1, luabind and SDL2_mixer sources from Debian's registry, checks them
# against pinned hashes, and extracts them with our patches applied (to SDL2_mixer, Debian's own).
#
#   tools/fetch-sources.sh <output dir>
#
# Downloads go to $TARNWICK_SOURCE_CACHE when set (a cache shared by several build trees), else to
# <output dir>/downloads. The trees land in <output dir>/lua-5.1.5, <output dir>/luabind-<version>
# and <output dir>/SDL2_mixer-<version>; a tree is brought up to date whenever its tarball or any
# of its patches change, so a re-run after an edit to lua/*.patch gives a tree exactly as the
# patches say, never one patched twice.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <output dir>" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
cache=${TARNWICK_SOURCE_CACHE:-$out/downloads}
mkdir -p "$cache"

lua_tarball=lua5.1_5.1.5.orig.tar.gz
lua_sha256=2640fc56a795f29d28ef15e13c34a47e223960b0240e8cb0a82d9b0738695333
lua_dir=lua-5.1.5
luabind_tarball=luabind_0.9.1+git20150823+dfsg.orig.tar.xz
luabind_sha256=4bdf84ad24774c638c3032a4b00a0fb76fe2decdc43238e61c9bb3e2b36bbde0
luabind_dir=luabind-0.9.1+git20150823+dfsg
mixer_tarball=libsdl2-mixer_2.6.2+dfsg.orig.tar.xz
mixer_sha256=648d9545a92a4839b5edecc775d54608516bc8963d609a8d2193df94518ca072
mixer_dir=SDL2_mixer-2.6.2
mixer_debian_tarball=libsdl2-mixer_2.6.2+dfsg-2.debian.tar.xz
mixer_debian_sha256=46b574b7567c8cc682a387f7199cca229d59e6dcfca2a2d8e608b74d4f478b3a

sha_ok() { # file expected-sha256
  [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$2" ]
}

# Several build trees may share the cache: one download at a time.
exec 9>"$cache/.lock"
flock 9

fetch() { # source-package tarball sha256
  local pkg=$1 tarball=$2 sha=$3
  if sha_ok "$cache/$tarball" "$sha"; then
    return
  fi
  rm -f "$cache/$tarball"
  if ! (cd "$cache" && apt-get source --download-only -q "$pkg" >&2); then
    echo "fetch-sources: 'apt-get source $pkg' failed; run 'bash tools/setup.sh' once to add the deb-src entry" >&2
    exit 1
  fi
  if ! sha_ok "$cache/$tarball" "$sha"; then
    echo "fetch-sources: $cache/$tarball is missing or does not match sha256 $sha" >&2
    exit 1
  fi
}

fetch lua5.1 "$lua_tarball" "$lua_sha256"
fetch luabind "$luabind_tarball" "$luabind_sha256"
fetch libsdl2-mixer "$mixer_tarball" "$mixer_sha256"
fetch libsdl2-mixer "$mixer_debian_tarball" "$mixer_debian_sha256"

flock -u 9

# extract tarball sha256 dir patch-dir: brings <dir> to the tarball's content with every
# <patch-dir>/*.patch applied in lexical order, unless it already carries exactly this tarball and
# these patches. Only files whose content changes are rewritten, so a build recompiles no more than
# what a patch edit touched.
extract() {
  local tarball=$1 sha=$2 dir=$3 patchdir=$4
  local patches=()
  if [ -d "$patchdir" ]; then
    mapfile -t patches < <(LC_ALL=C find "$patchdir" -maxdepth 1 -name '*.patch' -type f | LC_ALL=C sort)
  fi
  local stamp
  stamp=$( { echo "$sha"; for p in "${patches[@]}"; do basename "$p"; sha256sum < "$p"; done; } \
           | sha256sum | cut -d' ' -f1)
  local tree=$out/$dir
  if [ -f "$tree/.tarnwick-stamp" ] && [ "$(cat "$tree/.tarnwick-stamp")" = "$stamp" ]; then
    return
  fi
  local stage=$out/.staging
  rm -rf "$stage"
  mkdir -p "$stage" "$tree"
  rm -f "$tree/.tarnwick-stamp"
  tar -x -f "$cache/$tarball" -C "$stage"
  for p in "${patches[@]}"; do
    if ! patch -d "$stage/$dir" -p1 -s -N --batch --no-backup-if-mismatch -r - -i "$p" < /dev/null; then
      echo "fetch-sources: patch $p does not apply to $dir" >&2
      rm -rf "$stage"
      exit 1
    fi
  done
  local f
  while IFS= read -r -d '' f; do
    if ! cmp -s "$stage/$dir/$f" "$tree/$f"; then
      mkdir -p "$(dirname "$tree/$f")"
      cp "$stage/$dir/$f" "$tree/$f"
    fi
  done < <(cd "$stage/$dir" && find . -type f -print0)
  while IFS= read -r -d '' f; do
    [ -e "$stage/$dir/$f" ] || rm -f "$tree/$f"
  done < <(cd "$tree" && find . -type f ! -name .tarnwick-stamp -print0)
  rm -rf "$stage"
  echo "$stamp" > "$tree/.tarnwick-stamp"
}

extract "$lua_tarball" "$lua_sha256" "$lua_dir" "$repo/lua"
extract "$luabind_tarball" "$luabind_sha256" "$luabind_dir" "$repo/lua/luabind"
# SDL2_mixer gets Debian's own patches, as the system's library has them; applied in name order,
# which must be their series' order.
mixer_patches=$out/SDL2_mixer-debian-patches
rm -rf "$mixer_patches"
mkdir -p "$mixer_patches"
tar -x -f "$cache/$mixer_debian_tarball" -C "$mixer_patches" --strip-components=2 debian/patches
series=$(grep -v '^#' "$mixer_patches/series" | sed '/^$/d' | tr '\n' ' ')
by_name=$(cd "$mixer_patches" && LC_ALL=C ls -- *.patch | tr '\n' ' ')
if [ "$series" != "$by_name" ]; then
  echo "fetch-sources: SDL2_mixer's patch series ($series) is not in name order ($by_name)" >&2
  exit 1
fi
extract "$mixer_tarball" "$mixer_sha256" "$mixer_dir" "$mixer_patches"
