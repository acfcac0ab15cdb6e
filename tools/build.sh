#!/usr/bin/env bash
# Configures and builds Tavolex in ./build (Release with debug info, Ninja, ccache when present).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build -G Ninja "$@"
cmake --build build -j "$jobs"
