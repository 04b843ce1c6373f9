#!/usr/bin/env bash
# Regenerates docs/alpha.md and its pictures in docs/alpha/, the picture guide
# to per-pixel alpha, from the program itself: strokes drawn with real input
# under Wine, stored words and screen pixels read back and checked, and the
# stroke benchmark's figures. Writes nothing unless every check holds.
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: tests/e2e/alpha-guide.sh [-h|--help] [DIR]

Regenerates the picture guide to per-pixel alpha, alpha.md and its pictures in
alpha/, into DIR (default: docs/ in the checkout), from the 32-bit program
under Wine on a private Xvfb: strokes drawn with real input, stored words and
screen pixels read back and checked, the stroke benchmark's figures. Writes
nothing unless every check holds. Builds what is out of date first. Do not run
it while the tests of the same build tree run: it starts and stops that tree's
Wine session.

Environment:
  LINTROVE_BUILD  the build directory (default: build/ in the checkout); the
                  tree used is $LINTROVE_BUILD/win32. The screenshots of a
                  failed check stay in $LINTROVE_BUILD/win32/alpha-guide-shots/.
TEXT
}
case ${1-} in
  -h | --help) usage; exit 0 ;;
  -*) echo "alpha-guide.sh: unknown option: $1" >&2; usage >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
  echo "alpha-guide.sh: unexpected argument: $2" >&2
  usage >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LINTROVE_BUILD:-$root/build}
tree="$build/win32"
out=$(realpath -m "${1:-$root/docs}")

"$root/tools/install-deps.sh"
. "$root/tools/build-trees.sh"
echo "alpha-guide: building $tree (log: $tree.build.log)" >&2
configure "$tree" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/mingw-i686.cmake"
build_tree "$tree" GdipLintrove cursors lintrove_probe lintrove_probe_hook stroke_bench

"$root/tools/wine-session.sh" start "$tree"
trap '"$root/tools/wine-session.sh" stop "$tree"' EXIT
echo "alpha-guide: drawing and reading back under Wine, then the stroke benchmark (about half a minute)" >&2
python3 "$root/tests/e2e/alpha_guide.py" --build "$tree" --exe "$tree/GdipLintrove.exe" \
  --probe "$tree/tests/e2e/lintrove_probe.exe" --bench "$tree/bench/stroke_bench.exe" --out "$out" \
  --shots "$tree/alpha-guide-shots"
