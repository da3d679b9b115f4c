#!/usr/bin/env bash
# Fetches the pristine Lua 5.1 and luabind sources from Debian's registry, checks them against pinned
# hashes, and extracts them with our patches applied.
#
#   tools/fetch-sources.sh <output dir>
#
# Downloads go to $TARNWICK_SOURCE_CACHE when set (a cache shared by several build trees), else to
# <output dir>/downloads. The trees land in <output dir>/lua-5.1.5 and <output dir>/luabind-<version>;
# a tree is brought up to date whenever its tarball or any of its patches change, so a re-run after
# an edit to lua/*.patch gives a tree exactly as the patches say, never one patched twice.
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
