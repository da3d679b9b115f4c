#!/usr/bin/env bash
# Builds everything into build/ (run tools/setup.sh once first to install what the build needs).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
