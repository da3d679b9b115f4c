#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ (clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each one for SECONDS on a scratch copy of its seed corpus in tests/fuzz/<target>/.
# Fails on any finding; the input that caused it is kept in build-fuzz/findings/.
# Usage: tools/fuzz.sh SECONDS [TARGET...]   (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: tools/fuzz.sh SECONDS [TARGET...]}
shift
bash tools/setup.sh

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTARNWICK_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in build-fuzz/fuzz_*; do targets+=("${program#build-fuzz/fuzz_}"); done
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
rm -rf build-fuzz/findings && mkdir -p build-fuzz/findings
failed=()
for target in "${targets[@]}"; do
  corpus="$scratch/$target"
  mkdir -p "$corpus"
  cp tests/fuzz/"$target"/* "$corpus"/
  log="build-fuzz/findings/$target.log"
  # New inputs go to the scratch corpus; tests/fuzz keeps only the seeds we made.
  if TMPDIR="$scratch" build-fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" "$corpus" >"$log" 2>&1; then
    status=ok
  else
    status=FINDING
    failed+=("$target")
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  printf '%-8s %-8s %12s executions in %ss\n' "$target" "$status" "$runs" "$seconds"
  [ "$status" = ok ] || tail -n 40 "$log"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]} (inputs in build-fuzz/findings/)"
  exit 1
fi
