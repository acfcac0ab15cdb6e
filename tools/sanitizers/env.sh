# Sourced, not run: `. tools/sanitizers/env.sh [build folder]` (default: build).
# When that folder was configured with TAVOLEX_SANITIZE, sets the sanitizer options for
# running its tests: LeakSanitizer skips the leaks that belong to third-party libraries
# (lsan.supp names only those, never our own code), and UndefinedBehaviorSanitizer stops the
# test at its first report. When it was configured with TAVOLEX_TSAN, ThreadSanitizer skips
# the reports that lie wholly inside Qt, GLib and PulseAudio (tsan.supp; see README there for
# what it cannot hide).
# Options already in the environment are kept and come last, so they win.
tavolex_sanitizer_cache="${1:-build}/CMakeCache.txt"
tavolex_sanitizer_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tavolex_cache_on() {
  [ -f "$tavolex_sanitizer_cache" ] && grep -Eiq "^$1:BOOL=(on|true|yes|y|1)$" "$tavolex_sanitizer_cache"
}
if tavolex_cache_on TAVOLEX_SANITIZE; then
  export LSAN_OPTIONS="suppressions=$tavolex_sanitizer_dir/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  echo "sanitizers: AddressSanitizer and UndefinedBehaviorSanitizer build, third-party leaks suppressed"
fi
if tavolex_cache_on TAVOLEX_TSAN; then
  export TSAN_OPTIONS="suppressions=$tavolex_sanitizer_dir/tsan.supp:print_suppressions=0:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
  echo "sanitizers: ThreadSanitizer build, reports inside Qt suppressed"
fi
unset -f tavolex_cache_on
unset tavolex_sanitizer_cache tavolex_sanitizer_dir
