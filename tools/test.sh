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
# A build configured with -DTAVOLEX_SANITIZE=ON or -DTAVOLEX_TSAN=ON (now or at an earlier run;
# the cache holds it) runs with the suppressions for third-party libraries.
. tools/sanitizers/env.sh build
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
ctest --test-dir build --output-on-failure -j "$jobs"
