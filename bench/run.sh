#!/usr/bin/env bash
set -euo pipefail

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../tools/lib/lintrove.sh" bench
root=$(lt_root)
lt_usage "usage: bench/run.sh

Runs every benchmark and prints the report (a header saying what each figure
is, the tables, and a one-line summary of the ratios and goals): the raster
line natively (Google Benchmark, against SDL2's software line, a plain
Bresenham and a store-only loop), then one stroke on the real dialog under Wine, for the 32-bit program (under wine) and the 64-bit one
(under wine64), each in the Wine session of its cross tree. Installs first
what building and benchmarking need. Trees: BUILD/bench-native, BUILD/win32
and BUILD/win64 (the presets of those names in CMakePresets.json); raw results land in
BUILD/bench-results/. While the tests of the same build folder use a tree's
Wine session it waits for them to end, saying so.

  -h, --help  this text

Environment:
$(lt_build_help)"

lt_no_arguments "$@"
build=$(lt_build_folder)
lt_handle_interrupts
"$root/tools/install-deps.sh" bench

lt_configure "$build" bench-native
lt_build_tree "$build" bench-native raster_bench
native="$build/bench-native"
results="$build/bench-results"
mkdir -p "$results"
# The cross trees of the stroke benchmark.
crosses=(win32 win64)

# Repetitions run interleaved in random order and the table takes their
# medians, so that a noisy moment on a shared machine shifts every contender.
lt_say "raster line (native, about a minute)"
lt_run_step "$native/bench/raster_bench" \
  --benchmark_min_time=0.05 --benchmark_repetitions=15 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$results/raster.json" --benchmark_out_format=json \
  >"$results/raster.log" 2>&1 || { tail -n 40 "$results/raster.log" >&2; lt_die "the raster benchmark failed (log: $results/raster.log)"; }

stroke_results=()
for name in "${crosses[@]}"; do
  tree="$build/$name"
  lt_configure "$build" "$name"
  lt_build_tree "$build" "$name" stroke_bench
  loader=$(lt_tree_loader "$build" "$name")
  lt_say "stroke under Wine ($name, $(basename "$loader"))"
  lt_in_session --output "$results/stroke-$name.tsv" "$results/stroke-$name.log" "$tree" \
    env -C "$tree/bench" "$root/tools/wine-run.sh" --loader="$loader" "$tree" ./stroke_bench.exe ||
    { cat "$results/stroke-$name.log" >&2; lt_die "the stroke benchmark failed in $name (log: $results/stroke-$name.log)"; }
  stroke_results+=("$name ($(basename "$loader"))=$results/stroke-$name.tsv")
done

lt_python "$root/bench/report.py" "$results/raster.json" "${stroke_results[@]}"
