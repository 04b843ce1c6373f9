#!/usr/bin/env bash
# Regenerates docs/alpha.md and its pictures in docs/alpha/, the picture guide
# to per-pixel alpha, from the program itself: strokes drawn with real input
# under Wine, stored words and screen pixels read back and checked, and the
# stroke benchmark's figures. Writes nothing unless every check holds.
# Usage: tests/e2e/alpha-guide.sh [DIR]   (DIR: where alpha.md and alpha/ go,
# default docs/; build tree: $LINTROVE_BUILD/win32, default build/win32)
# Do not run it while the tests of the same build tree run: it starts and
# stops that tree's Wine session.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LINTROVE_BUILD:-$root/build}
tree="$build/win32"
out=$(realpath -m "${1:-$root/docs}")

"$root/tools/install-deps.sh"
. "$root/tools/build-trees.sh"
configure "$tree" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/mingw-i686.cmake"
build_tree "$tree" GdipLintrove cursors lintrove_probe lintrove_probe_hook stroke_bench

"$root/tools/wine-session.sh" start "$tree"
trap '"$root/tools/wine-session.sh" stop "$tree"' EXIT
python3 "$root/tests/e2e/alpha_guide.py" --build "$tree" --exe "$tree/GdipLintrove.exe" \
  --probe "$tree/tests/e2e/lintrove_probe.exe" --bench "$tree/bench/stroke_bench.exe" --out "$out"
