#!/usr/bin/env bash
# tools/deb-src.sh on a machine's apt sources: the deb-src entries follow the machine's own
# binary entries of its release, in both formats, and nothing else.
set -euo pipefail
script=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

apt=$scratch/apt out=$scratch/out
mkdir -p "$apt/sources.list.d" "$out"
cat > "$apt/sources.list.d/mirror.sources" <<'SOURCES'
Types: deb
# a comment inside the entry
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/mirror.gpg

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main

Types: deb
URIs: http://other.example/debian
Suites: bookworm
Components: main
Enabled: no
SOURCES
cat > "$apt/sources.list" <<'LIST'
# deb http://commented.example/debian bookworm main
deb [arch=amd64 signed-by=/k.gpg] http://mirror.example/debian bookworm main non-free
deb http://mirror.example/debian trixie main
LIST
echo "deb http://ignored.example/debian bookworm main" > "$apt/sources.list.d/old.list.disabled"

bash "$script" bookworm "$apt" "$out"
expected_sources='Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/mirror.gpg'
[ "$(cat "$out/tarnwick-src.sources")" = "$expected_sources" ] || fail "deb822 entries: $(cat "$out/tarnwick-src.sources")"
[ "$(cat "$out/tarnwick-src.list")" = "deb-src [arch=amd64 signed-by=/k.gpg] http://mirror.example/debian bookworm main non-free" ] ||
  fail "one-line entries: $(cat "$out/tarnwick-src.list")"

# Only one format present: only its file is written. No entry of the release: an error.
rm "$apt/sources.list" "$out"/*
bash "$script" bookworm "$apt" "$out"
[ -f "$out/tarnwick-src.sources" ] && [ ! -e "$out/tarnwick-src.list" ] || fail "wrote a file without entries"
if bash "$script" sid "$apt" "$out" 2> "$scratch/err"; then fail "no entry for sid, yet success"; fi
grep -q "no deb entry for sid" "$scratch/err" || fail "error text: $(cat "$scratch/err")"
echo "deb-src: all checks passed"
