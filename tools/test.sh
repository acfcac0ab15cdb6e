#!/usr/bin/env bash
# Builds everything and runs every test headless; ends with ctest's summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
ctest --test-dir build --output-on-failure -j "$jobs"
