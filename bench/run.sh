#!/usr/bin/env bash
# Runs every benchmark and prints one table and a one-line summary of the
# ratios: the raster line natively (Google Benchmark, against SDL2's software
# line, a plain Bresenham and a store-only loop), then one stroke on the real
# dialog under Wine, in a Wine session of its own on the cross tree. Installs
# what is missing first. Trees: $LINTROVE_BUILD/bench-native (Release, with
# LINTROVE_BENCH=ON) and $LINTROVE_BUILD/win32 (default LINTROVE_BUILD: build/
# in the checkout); raw results land in $LINTROVE_BUILD/bench-results/.
# Do not run it while tools/test.sh runs on the same build directory: both
# use that tree's Wine session.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${LINTROVE_BUILD:-$root/build}

"$root/tools/install-deps.sh"
. "$root/tools/build-trees.sh"

mkdir -p "$build"
build=$(cd "$build" && pwd)
native="$build/bench-native"
cross="$build/win32"
results="$build/bench-results"
mkdir -p "$results"

configure "$native" -DCMAKE_BUILD_TYPE=Release -DLINTROVE_BENCH=ON
configure "$cross" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/mingw-i686.cmake"
build_tree "$native" raster_bench
build_tree "$cross" stroke_bench

# Repetitions run interleaved in random order and the table takes their
# medians, so that a noisy moment on a shared machine shifts every contender.
echo "bench: raster line (native, about a minute)" >&2
"$native/bench/raster_bench" \
  --benchmark_min_time=0.05 --benchmark_repetitions=15 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$results/raster.json" --benchmark_out_format=json \
  >"$results/raster.log" 2>&1 || { tail -n 40 "$results/raster.log" >&2; exit 1; }

echo "bench: stroke under Wine" >&2
"$root/tools/wine-session.sh" start "$cross"
trap '"$root/tools/wine-session.sh" stop "$cross"' EXIT
(cd "$cross/bench" && "$root/tools/wine-run.sh" "$cross" ./stroke_bench.exe) \
  >"$results/stroke.tsv" 2>"$results/stroke.log" || { cat "$results/stroke.log" >&2; exit 1; }

python3 "$root/bench/report.py" "$results/raster.json" "$results/stroke.tsv"
