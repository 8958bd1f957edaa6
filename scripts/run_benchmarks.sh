#!/usr/bin/env bash
# Builds the optimised benchmark programs, runs each beside its peer and ends with one table of every
# comparison of the run: benchmark, ours, peer, ratio (median of the repetitions) and its spread, target, met
# or missed. Arguments go to every program (default: --benchmark_repetitions=5; a program that sets its own
# repetitions keeps them). Exits 0 whether the targets are met or missed: a benchmark informs, CI does not
# time; it fails only when the build fails or a program does not run to its end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
VESK_SETUP_BENCH=1 "$root/scripts/setup.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_BUILD_TESTS=OFF -DVESK_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"

args=("$@")
[ ${#args[@]} -eq 0 ] && args=(--benchmark_repetitions=5)

# The GL programs need an X display: start a private Xvfb when none is set.
. "$root/scripts/private_display.sh"

# Each program appends its comparisons to a file of its own (tab-separated: program, benchmark, ours, peer,
# ratio, spread, target, result) and its whole output to a log beside it.
results="$build/results"
rm -rf "$results"
mkdir -p "$results"
failed=()
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  status=0
  VESK_BENCH_RESULTS="$results/$name.tsv" "$b" "${args[@]}" 2>&1 | tee "$results/$name.log" || status=$?
  if [ "$status" -ne 0 ]; then
    failed+=("$name")
    printf '%s\t%s\t-\t-\t-\t%s\t-\t-\n' "$name" "the program stopped" "exit status $status, see $results/$name.log" \
      >>"$results/$name.tsv"
  fi
done

# The followers' show-time offset from the sync master across three network namespaces (30 s; skipped, with a
# row that says so, when not run as root).
status=0
VESK_BENCH_RESULTS="$results/show_sync_offset.tsv" python3 "$root/bench/show_sync_offset.py" \
  "$build/bench/show_sync_offset_node" 2>&1 | tee "$results/show_sync_offset.log" || status=$?
if [ "$status" -ne 0 ]; then
  failed+=("show_sync_offset")
  printf '%s\t%s\t-\t-\t-\t%s\t-\t-\n' "show_sync_offset" "the program stopped" \
    "exit status $status, see $results/show_sync_offset.log" >>"$results/show_sync_offset.tsv"
fi

echo
echo "Benchmarks of this run (ratio: median of the repetitions; spread: the ratio over every pair of repetitions)"
{
  printf 'program\tbenchmark\tours\tpeer\tratio\tspread\ttarget\tresult\n'
  cat "$results"/*.tsv 2>/dev/null || true
} | awk -F'\t' '{ for (i = 1; i <= NF; ++i) { cell[NR, i] = $i; if (length($i) > width[i]) width[i] = length($i) } rows = NR; if (NF > cols) cols = NF }
  END { for (r = 1; r <= rows; ++r) { line = ""; for (i = 1; i <= cols; ++i) line = line sprintf("%-*s  ", width[i], cell[r, i]); sub(/ +$/, "", line); print line } }'
met=$(cat "$results"/*.tsv 2>/dev/null | awk -F'\t' '$8 == "met"' | wc -l)
missed=$(cat "$results"/*.tsv 2>/dev/null | awk -F'\t' '$8 == "missed"' | wc -l)
echo "targets: $met met, $missed missed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "programs that did not run to their end: ${failed[*]}"
  exit 1
fi
exit 0
