#!/usr/bin/env bash
# Runs every benchmark and prints one table and a one-line summary of the
# ratios: the raster line natively (Google Benchmark, against SDL2's software
# line, a plain Bresenham and a store-only loop), then one stroke on the real
# dialog under Wine, for the 32-bit program (under wine) and the 64-bit one
# (under wine64), each in a Wine session of its own on its cross tree. Installs
# what is missing first. Trees: $LINTROVE_BUILD/bench-native (Release, with
# LINTROVE_BENCH=ON), $LINTROVE_BUILD/win32 and $LINTROVE_BUILD/win64 (default
# LINTROVE_BUILD: build/ in the checkout); raw results land in
# $LINTROVE_BUILD/bench-results/.
# Do not run it while tools/test.sh runs on the same build directory: both
# use that tree's Wine session.
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: bench/run.sh [-h|--help]

Builds and runs every benchmark and prints the report: the raster line natively
(against SDL2's software line, a plain Bresenham and a store-only loop), then
one stroke on the real dialog under Wine for the 32-bit program (wine) and the
64-bit one (wine64), a table of the figures under a header saying what each
is, and a one-line summary of the ratios and goals. Installs what is missing
and builds what is out of date first. Not part of the tests; do not run it
while tools/test.sh runs on the same build directory (both use its trees' Wine
sessions).

Environment:
  LINTROVE_BUILD  the build directory (default: build/ in the checkout): trees
                  bench-native, win32 and win64; raw results in bench-results/.
TEXT
}
case ${1-} in
  -h | --help) usage; exit 0 ;;
esac
if [ $# -gt 0 ]; then
  echo "bench/run.sh: unexpected argument: $1" >&2
  usage >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${LINTROVE_BUILD:-$root/build}

"$root/tools/install-deps.sh"
. "$root/tools/build-trees.sh"

mkdir -p "$build"
build=$(cd "$build" && pwd)
native="$build/bench-native"
results="$build/bench-results"
mkdir -p "$results"
# The cross trees of the stroke benchmark: name, toolchain, Wine's loader.
crosses=("win32 mingw-i686 wine" "win64 mingw-x86_64 $(command -v wine64 || echo /usr/lib/wine/wine64)")

configure "$native" -DCMAKE_BUILD_TYPE=Release -DLINTROVE_BENCH=ON
build_tree "$native" raster_bench
for cross in "${crosses[@]}"; do
  read -r name toolchain _ <<<"$cross"
  configure "$build/$name" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/$toolchain.cmake"
  build_tree "$build/$name" stroke_bench
done

# Repetitions run interleaved in random order and the table takes their
# medians, so that a noisy moment on a shared machine shifts every contender.
echo "bench: raster line (native, about a minute)" >&2
"$native/bench/raster_bench" \
  --benchmark_min_time=0.05 --benchmark_repetitions=15 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$results/raster.json" --benchmark_out_format=json \
  >"$results/raster.log" 2>&1 || { tail -n 40 "$results/raster.log" >&2; exit 1; }

stroke_results=()
for cross in "${crosses[@]}"; do
  read -r name _ loader <<<"$cross"
  tree="$build/$name"
  echo "bench: stroke under Wine ($name, $(basename "$loader"))" >&2
  "$root/tools/wine-session.sh" start "$tree"
  trap '"$root/tools/wine-session.sh" stop "$tree"' EXIT
  (cd "$tree/bench" && "$root/tools/wine-run.sh" --loader="$loader" "$tree" ./stroke_bench.exe) \
    >"$results/stroke-$name.tsv" 2>"$results/stroke-$name.log" || { cat "$results/stroke-$name.log" >&2; exit 1; }
  "$root/tools/wine-session.sh" stop "$tree"
  trap - EXIT
  stroke_results+=("$name ($(basename "$loader"))=$results/stroke-$name.tsv")
done

python3 "$root/bench/report.py" "$results/raster.json" "${stroke_results[@]}"
