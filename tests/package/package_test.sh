#!/usr/bin/env bash
# Makes the Debian package from the build tree, unpacks it into a scratch root with dpkg-deb and
# checks what a user of the installed game gets: its control data, the installed files, the
# version, and a crash report filed by the installed reporter with nothing on the search path.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" > "$scratch/cpack.log") || { cat "$scratch/cpack.log"; fail "cpack"; }
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one package, got: ${debs[*]}"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = tarnwick ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.0 ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libfreetype6 libpng16-16 libjpeg62-turbo libvorbisfile3; do
  [[ " $depends" == *" $lib "* || " $depends" == *" $lib,"* || " $depends" == *" $lib" ]] || fail "no dependency on $lib in: $depends"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/tarnwick usr/bin/reporter-release usr/bin/tarnwick-image usr/share/doc/tarnwick/README.md; do
  [ -f "$root/$f" ] || fail "$f not installed"
done
[ "$("$root/usr/bin/tarnwick" --version)" = "tarnwick 1.0" ] || fail "installed --version"

# A script error in the installed game: the reporter beside it files the report.
game=$scratch/game
mkdir -p "$game/data" "$scratch/empty" "$scratch/tmp"
printf 'function core__loadfile(name) dofile(name) end\nfunction loop_wrap(ms) end\n' > "$game/data/wrap.lua"
printf "error('installed game failed')\n" > "$game/main.lua"
# The game's font, stood in for by the one the test harness uses.
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$game/Sansation_Regular.ttf"
# The game does not wait for its reporter; the pipe ends when the reporter, which inherits it,
# has finished too.
set +e
env PATH="$scratch/empty" XDG_DATA_HOME="$scratch/data" TMPDIR="$scratch/tmp" SDL_VIDEODRIVER=offscreen \
  SDL_AUDIODRIVER=dummy TARNWICK_UNATTENDED=1 "$root/usr/bin/tarnwick" "$game" 2>&1 | cat > "$scratch/game.log"
code=${PIPESTATUS[0]}
set -e
[ $code -eq 1 ] || { cat "$scratch/game.log"; fail "crash exit code $code"; }
summaries=("$scratch"/data/Harrowlight/crash-reports/*/summary.txt)
[ -f "${summaries[0]}" ] || { cat "$scratch/game.log"; fail "no crash report"; }
grep -q "installed game failed" "${summaries[0]}" || fail "the report lacks the error text"
echo "package: all checks passed"
