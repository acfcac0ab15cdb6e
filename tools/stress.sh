#!/usr/bin/env bash
# Runs one test program (optionally narrowed by a GoogleTest filter) many times, several at
# a time, and reports every run that failed, crashed or hung. A hang is a run that outlives
# the per-run time-out; it is ended (and, when gdb is present, its threads' stacks are kept
# first) so that the soak itself always ends.
#
#   tools/stress.sh [-n RUNS] [-j PARALLEL] [-t SECONDS] [-k] <test program> [gtest filter] [-- extra args]
#
#   -n RUNS      how many runs (default 200)
#   -j PARALLEL  how many at once (default 24)
#   -t SECONDS   time-out of one run (default 120)
#   -k           keep the logs of the passing runs too
#
# Exit status: 0 when every run passed, 1 when any failed, crashed or hung, 2 on bad usage.
# The logs of the bad runs stay in the folder printed at the end.
set -uo pipefail

runs=200
parallel=24
limit=120
keep=0
usage() { sed -n '2,15s/^# \{0,1\}//p' "$0" >&2; exit 2; }
while getopts "n:j:t:kh" opt; do
  case "$opt" in
    n) runs=$OPTARG ;;
    j) parallel=$OPTARG ;;
    t) limit=$OPTARG ;;
    k) keep=1 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || usage
for value in "$runs" "$parallel" "$limit"; do
  [[ "$value" =~ ^[1-9][0-9]*$ ]] || { echo "stress: '$value' is not a positive number" >&2; exit 2; }
done
program=$1
shift
filter=""
if [ $# -ge 1 ] && [ "$1" != "--" ]; then
  filter=$1
  shift
fi
[ "${1:-}" = "--" ] && shift
[ -x "$program" ] || { echo "stress: '$program' is not an executable program" >&2; exit 2; }
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
logs=$(mktemp -d "${TMPDIR:-/tmp}/stress.XXXXXX")
args=("$@")
[ -n "$filter" ] && args=("--gtest_filter=$filter" "${args[@]}")

# One run: its output goes to run-N.log and its verdict (pass, fail, crash or hang) to run-N.verdict.
run_one() {
  local n=$1 log="$logs/run-$1.log" pid rc verdict
  "$program" "${args[@]}" >"$log" 2>&1 &
  pid=$!
  local waited=0
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$waited" -ge $((limit * 10)) ]; then
      {
        echo "=== stress: run $n still running after ${limit}s; stacks of its threads:"
        if command -v gdb >/dev/null; then
          timeout 60 gdb -p "$pid" -batch -nx -ex 'thread apply all bt' 2>&1
        fi
      } >>"$log"
      kill -KILL "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      echo hang >"$logs/run-$n.verdict"
      return
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$pid"
  rc=$?
  if [ "$rc" -eq 0 ]; then
    verdict=pass
  elif [ "$rc" -gt 128 ]; then
    verdict="crash (signal $((rc - 128)))"
  else
    verdict="fail (exit $rc)"
  fi
  echo "$verdict" >"$logs/run-$n.verdict"
}

started=0
while [ "$started" -lt "$runs" ]; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
    wait -n
  done
  started=$((started + 1))
  run_one "$started" &
done
wait

passed=0
bad=0
for n in $(seq "$runs"); do
  verdict=$(cat "$logs/run-$n.verdict" 2>/dev/null || echo "no verdict")
  if [ "$verdict" = pass ]; then
    passed=$((passed + 1))
    [ "$keep" -eq 1 ] || rm -f "$logs/run-$n.log" "$logs/run-$n.verdict"
  else
    bad=$((bad + 1))
    echo "run $n: $verdict (log: $logs/run-$n.log)"
  fi
done
hung=$(cat "$logs"/*.verdict 2>/dev/null | grep -c '^hang' || true)
crashed=$(cat "$logs"/*.verdict 2>/dev/null | grep -c '^crash' || true)
echo "stress: $runs runs of $(basename "$program")${filter:+ ($filter)}, $parallel at a time:" \
  "$passed passed, $((bad - hung - crashed)) failed, $crashed crashed, $hung hung"
if [ "$bad" -eq 0 ]; then
  [ "$keep" -eq 1 ] || rmdir "$logs" 2>/dev/null
  exit 0
fi
echo "stress: logs in $logs"
exit 1
