#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UBSan into
# ./build-fuzz and runs each for FUZZ_SECONDS (default 60) from a seed corpus of valid
# packets; a finding stops the script with the fuzzer's report.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
seconds=${FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTAVOLEX_FUZZ=ON -DTAVOLEX_SANITIZE=ON \
  -DTAVOLEX_BUILD_GUI=OFF -DTAVOLEX_BUILD_TESTS=OFF -DTAVOLEX_BUILD_BENCH=OFF >/dev/null
# The tests' sanitizer options: UBSan stops at its first report, which libFuzzer then keeps as a
# crash (by default UBSan reports and carries on, and the run ends as a success).
. tools/sanitizers/env.sh build-fuzz
# Freed memory is held back for 16 MB rather than ASan's 256 MB: an input allocates far less (the
# server-table target's, the largest, 140 kB on average and 700 kB at most), so a use after
# free within it is still caught, and that target runs a quarter faster without cycling through
# fresh pages.
export ASAN_OPTIONS="quarantine_size_mb=16${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
targets=$(cd fuzz && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//; s/^/fuzz_/')
cmake --build build-fuzz -j "$jobs" --target $targets
for target in $targets; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  seeds=fuzz/seeds/${target#fuzz_}.hex
  if [ -f "$seeds" ]; then
    python3 - "$seeds" "$corpus" <<'PY'
import sys
n = 0
for line in open(sys.argv[1]):
    if line.startswith('#') or not line.strip():
        continue
    with open('%s/seed-%02d' % (sys.argv[2], n), 'wb') as out:
        out.write(bytes.fromhex(''.join(line.split())))
    n += 1
PY
  fi
  echo "== $target for ${seconds}s"
  # The targets' own lines (refused packets on stderr, the lobby's console log on stdout) are
  # dropped; libFuzzer keeps a copy of stderr for its status lines and the sanitizers' reports.
  # Each input of the server-table target plays whole hands and reaches tens of thousands of
  # coverage features; libFuzzer's entropic schedule then spends most of the run on its own
  # per-feature bookkeeping (six to ten times fewer inputs per second), so that target uses the
  # plain schedule. The table's timers already follow the target's clock without waiting.
  options=()
  if [ "$target" = fuzz_servergame ]; then
    options=(-entropic=0)
  fi
  build-fuzz/bin/$target "${options[@]}" -max_total_time="$seconds" -close_fd_mask=3 -timeout=10 -rss_limit_mb=2048 \
    "$corpus"
done
