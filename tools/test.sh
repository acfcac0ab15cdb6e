#!/usr/bin/env bash
# Installs missing packages, builds everything and runs every test headless; ends with ctest's summary line.
set -euo pipefail
cd "$(dirname "$0")/.."
# A fresh machine gets its packages first; apt only adds what is missing.
if [ -z "${TAVOLEX_SKIP_INSTALL:-}" ]; then
  bash tools/install-deps.sh
fi
bash tools/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
ctest --test-dir build --output-on-failure -j "$jobs"
