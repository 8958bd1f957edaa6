#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (default 60 s; ten minutes is what finds
# the rarer faults).
#   run_fuzzers.sh [seconds] [target ...]     targets as fuzz_<parser>; all of them when none is given
#   FUZZ_JOBS=n                               targets run side by side (default 1)
# Every target runs, whatever the others found. Each target's whole output is kept in
# build/fuzz/logs/<target>.log and what it found (crash, leak, time-out, out-of-memory inputs) in
# build/fuzz/artifacts/<target>/. At the end the failed targets and their inputs are listed; the exit code is
# not 0 when any target failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-1}
case "$seconds" in '' | *[!0-9]*) echo "run_fuzzers.sh: the time must be whole seconds, not \"$seconds\"" >&2; exit 2 ;; esac
case "$jobs" in '' | *[!0-9]* | 0) echo "run_fuzzers.sh: FUZZ_JOBS must be a number above 0, not \"$jobs\"" >&2; exit 2 ;; esac

"$root/scripts/setup.sh"
build="$root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_FUZZ=ON >/dev/null
if [ $# -gt 0 ]; then
  cmake --build "$build" --parallel "$(nproc)" --target "$@"
  targets=("$@")
else
  cmake --build "$build" --parallel "$(nproc)"
  targets=()
  for f in "$build"/fuzz/fuzz_*; do
    [ -x "$f" ] && targets+=("$(basename "$f")")
  done
fi
logs="$build/logs"
artifacts="$build/artifacts"
mkdir -p "$logs"
# Inputs found by earlier runs stay where they are; the summary names only this run's.
started=$(mktemp "$logs/.started.XXXXXX")
trap 'rm -f "$started"' EXIT

# One target: its whole output to its log, what it finds to its own artifact folder; the exit code stays in
# <log>.rc for the summary.
run_one() {
  local name=$1
  local corpus="$build/corpus/$name" found="$artifacts/$name/" seeds="$root/fuzz/seeds/${name#fuzz_}"
  local log="$logs/$name.log"
  mkdir -p "$corpus" "$found"
  local args=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$found" "$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  local rc=0
  "$build/fuzz/$name" "${args[@]}" >"$log" 2>&1 || rc=$?
  echo "$rc" >"$log.rc"
  echo "== $name ($seconds s): $(if [ "$rc" -eq 0 ]; then echo clean; else echo "FAILED (exit $rc)"; fi), $(tail -n 1 "$log")"
}

running=0
for name in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/$name" ]; then
    echo "== $name: no such fuzz target (built targets are in $build/fuzz)" >&2
    echo 1 >"$logs/$name.log.rc"
    continue
  fi
  rm -f "$logs/$name.log.rc"
  echo "== $name: started, output in $logs/$name.log"
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
for name in "${targets[@]}"; do
  rc=$(cat "$logs/$name.log.rc" 2>/dev/null || echo 1)
  [ "$rc" -eq 0 ] && continue
  failed=$((failed + 1))
  echo "FAILED: $name (exit $rc), log $logs/$name.log"
  grep -m 1 -E '^SUMMARY: |^==[0-9]+== ?ERROR: ' "$logs/$name.log" 2>/dev/null | sed 's/^/  /' || true
  [ -d "$artifacts/$name" ] && find "$artifacts/$name" -type f -newer "$started" | sort | sed 's/^/  input: /'
done
if [ "$failed" -gt 0 ]; then
  echo "$failed of ${#targets[@]} fuzz targets failed. Reproduce one with: $build/fuzz/<target> <input>" >&2
  exit 1
fi
echo "All ${#targets[@]} fuzz targets ran $seconds s clean."
