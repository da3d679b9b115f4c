#!/usr/bin/env bash
# Caught errors and protected calls: our interpreter (build/tarnwick-lua, Lua built as C++ with
# our patches) against Debian's stock lua5.1, the same script alternately in one run; prints each
# case's best time and the ratio ours / stock.
# Usage: bench/errors.sh [calls] [rounds]   (defaults: 200000 calls, 3 alternating rounds)
set -euo pipefail
calls=${1:-200000}
rounds=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
ours=$root/build/tarnwick-lua
[ -x "$ours" ] || { echo "build first: $ours"; exit 1; }
command -v lua5.1 >/dev/null || { echo "lua5.1 is not installed (tools/setup.sh)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for ((i = 0; i < rounds; i++)); do
  "$ours" "$root/bench/errors.lua" "$calls" >> "$work/ours"
  lua5.1 "$root/bench/errors.lua" "$calls" >> "$work/stock"
done
# best of the rounds per case: "<name> <ns>"
best() { awk '{ ns = $(NF-1); $(NF-1) = ""; $NF = ""; sub(/ +$/, ""); if (!($0 in b) || ns < b[$0]) b[$0] = ns; if (!($0 in o)) o[$0] = n++ }
              END { for (k in o) print o[k] "\t" k "\t" b[k] }' "$1" | sort -n | cut -f2-; }
paste <(best "$work/ours") <(best "$work/stock") |
  awk -F'\t' -v r="$rounds" 'BEGIN { printf "best of %d rounds   %10s %10s %8s\n", r, "ours ns", "stock ns", "ratio" }
       { printf "%-24s %10.1f %10.1f %8.2f\n", $1, $2, $4, $2 / $4 }'
