#!/usr/bin/env bash
# Builds Tarnwick and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-san/ and runs every test there: each case in a process of its own (ctest), then each test
# program whole, so a use-after-free or undefined behaviour on any path, shutdown included, fails.
# Run tools/setup.sh once first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_SANITIZE=ON >/dev/null
cmake --build build-san -j"$(nproc)"

# A sanitizer's verdict exits 86, so it can never pass for an exit code a test expects. Leak
# reports stay off: a game that exits through exit() leaves what the interpreter holds on purpose.
export ASAN_OPTIONS=exitcode=86:detect_leaks=0:abort_on_error=0:allow_user_segv_handler=1
export UBSAN_OPTIONS=exitcode=86:halt_on_error=1:print_stacktrace=1

cd build-san
ctest --output-on-failure -j2 --timeout 900

# Each program whole, in the working directory and environment ctest gives its cases (read off the
# lists of cases the build discovered).
failed=()
for cases in tests/*/*_tests.cmake; do
  program=$(grep -m1 -o '^add_test(\[=\[[^]]*\]=\] *[^ ]*' "$cases" | awk '{print $2}')
  properties=$(grep -m1 '^set_tests_properties' "$cases")
  workdir=$(sed -n 's/.* WORKING_DIRECTORY \([^ ]*\).*/\1/p' <<<"$properties")
  environment=()
  if [[ $properties == *" ENVIRONMENT "* ]]; then
    mapfile -t environment < <(sed 's/.* ENVIRONMENT //' <<<"$properties" | grep -o '\[==\[[^]]*\]==\]' |
      sed 's/^\[==\[\(.*\)\]==\]$/\1/')
  fi
  log="$program.whole.log"
  if (cd "$workdir" && env "${environment[@]}" "$program") >"$log" 2>&1; then
    echo "whole: $(basename "$program") passed"
  else
    failed+=("$(basename "$program")")
    tail -n 60 "$log"
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed when run whole: ${failed[*]}"
  exit 1
fi
