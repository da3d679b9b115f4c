#!/usr/bin/env bash
# Builds Tarnwick with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh
cd build
ctest --output-on-failure -j2 --timeout 600
