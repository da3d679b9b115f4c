#!/usr/bin/env bash
# The game library's layers include only their own folder and the layers below them, so the
# include graph has no loop but the hub's (core/). Prints every include that reaches up.
set -euo pipefail
source_dir=${1:?usage: layers.sh SOURCE-DIR}
layers=(base platform assets audio gfx core frames widgets)
# Which layers each may include, besides itself.
declare -A below=(
  [base]=""
  [platform]="base"
  [assets]="base"
  [audio]="base platform assets"
  [gfx]="base platform assets"
  [core]="base platform assets audio gfx"
  [frames]="base platform assets audio gfx core"
  [widgets]="base platform assets audio gfx core frames"
)
status=0
for layer in "${layers[@]}"; do
  allowed=" $layer ${below[$layer]} "
  while IFS= read -r hit; do
    file=${hit%%:*}
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$hit")
    if [[ $allowed != *" $target "* ]]; then
      echo "$file includes $target/: ${hit#*:}"
      status=1
    fi
  done < <(grep -H '#include "[a-z]*/' "$source_dir/$layer"/*.h "$source_dir/$layer"/*.cpp || true)
  # Every include of the game library names its folder.
  if grep -H '#include "[A-Za-z0-9_]*\.h"' "$source_dir/$layer"/*.h "$source_dir/$layer"/*.cpp; then
    status=1
  fi
done
exit $status
