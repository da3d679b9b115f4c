#!/usr/bin/env bash
# Writes deb-src entries for the machine's own Debian release, derived from its binary (deb)
# entries, so that source packages come from whatever mirror the machine already uses.
#
# Usage: deb-src.sh CODENAME APT_DIR OUT_DIR
# Reads APT_DIR/sources.list and APT_DIR/sources.list.d/*.list and *.sources, takes every
# enabled deb entry with the suite CODENAME and writes it as a deb-src entry into
# OUT_DIR/tarnwick-src.sources (deb822 entries) or OUT_DIR/tarnwick-src.list (one-line entries).
# Exits 1 when there is no such entry.
set -euo pipefail
codename=$1 apt_dir=$2 out_dir=$3

shopt -s nullglob
stanzas=() lines=()
for f in "$apt_dir"/sources.list.d/*.sources; do
  [ "$(basename "$f")" = tarnwick-src.sources ] || stanzas+=("$f")
done
for f in "$apt_dir"/sources.list "$apt_dir"/sources.list.d/*.list; do
  [ -f "$f" ] && [ "$(basename "$f")" != tarnwick-src.list ] && lines+=("$f")
done

deb822=""
if [ ${#stanzas[@]} -gt 0 ]; then
  # Paragraph mode: one record per stanza. Comment lines are dropped, continuation lines kept.
  deb822=$(awk -v codename="$codename" '
    BEGIN { RS = ""; FS = "\n" }
    {
      types = ""; suites = ""; enabled = "yes"; body = ""
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^#/) continue
        split($i, kv, ":")
        key = tolower(kv[1]); value = substr($i, length(kv[1]) + 2)
        if (key == "types") { types = " " value " "; continue }
        if (key == "suites") suites = " " value " "
        if (key == "enabled") enabled = value
        body = body $i "\n"
      }
      gsub(/[ \t]+/, " ", types); gsub(/[ \t]+/, " ", suites); gsub(/ /, "", enabled)
      if (types ~ / deb / && suites ~ (" " codename " ") && tolower(enabled) != "no")
        printf "%sTypes: deb-src\n%s", (n++ ? "\n" : ""), body
    }' "${stanzas[@]}")
fi

oneline=""
if [ ${#lines[@]} -gt 0 ]; then
  oneline=$(awk -v codename="$codename" '
    $1 == "deb" {
      rest = substr($0, index($0, "deb") + 3)
      sub(/^[ \t]+/, "", rest)
      options = ""
      if (substr(rest, 1, 1) == "[") {
        options = substr(rest, 1, index(rest, "]"))
        rest = substr(rest, index(rest, "]") + 1)
      }
      split(rest, word, /[ \t]+/)
      # word[1] is empty when rest begins with blanks
      first = word[1] == "" ? 2 : 1
      if (word[first + 1] == codename) print "deb-src " (options == "" ? "" : options " ") substr(rest, index(rest, word[first]))
    }' "${lines[@]}")
fi

[ -n "$deb822" ] || [ -n "$oneline" ] || { echo "deb-src.sh: no deb entry for $codename in $apt_dir" >&2; exit 1; }
[ -z "$deb822" ] || printf '%s\n' "$deb822" > "$out_dir/tarnwick-src.sources"
[ -z "$oneline" ] || printf '%s\n' "$oneline" > "$out_dir/tarnwick-src.list"
