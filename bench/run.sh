#!/usr/bin/env bash
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
command=bench
. "$root/tools/lib/tree-session.sh"
usage="usage: bench/run.sh

Runs every benchmark and prints the report (a header saying what each figure
is, the tables, and a one-line summary of the ratios and goals): the raster
line natively (Google Benchmark, against SDL2's software line, a plain
Bresenham and a store-only loop), then one stroke on the real dialog under Wine, for the 32-bit program (under wine) and the 64-bit one
(under wine64), each in the Wine session of its cross tree. Installs first
what building and benchmarking need. Trees: BUILD/bench-native, BUILD/win32
and BUILD/win64 (the presets of those names in CMakePresets.json); raw results land in
BUILD/bench-results/. It does not run while the tests of the same build
folder run (both use its trees' Wine sessions): it says so and stops.

  -h, --help  this text

Environment:
$build_help"

no_arguments "$@"

prepare_tree bench bench-native raster_bench
native=$tree
results="$build/bench-results"
mkdir -p "$results"
# The cross trees of the stroke benchmark.
crosses=(win32 win64)

# Repetitions run interleaved in random order and the table takes their
# medians, so that a noisy moment on a shared machine shifts every contender.
echo "bench: raster line (native, about a minute)" >&2
run_step "$native/bench/raster_bench" \
  --benchmark_min_time=0.05 --benchmark_repetitions=15 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$results/raster.json" --benchmark_out_format=json \
  >"$results/raster.log" 2>&1 || { tail -n 40 "$results/raster.log" >&2; exit 1; }

stroke_results=()
for name in "${crosses[@]}"; do
  prepare_tree bench "$name" stroke_bench
  loader=$(tree_loader "$name")
  echo "bench: stroke under Wine ($name, $(basename "$loader"))" >&2
  run_in_session --output "$results/stroke-$name.tsv" "$results/stroke-$name.log" \
    env -C "$tree/bench" "$root/tools/wine-run.sh" --loader="$loader" "$tree" ./stroke_bench.exe ||
    { cat "$results/stroke-$name.log" >&2; exit 1; }
  stroke_results+=("$name ($(basename "$loader"))=$results/stroke-$name.tsv")
done

python3 "$root/bench/report.py" "$results/raster.json" "${stroke_results[@]}"
