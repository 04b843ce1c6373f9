#!/usr/bin/env bash
# Regenerates docs/screenshot.png, the README's picture of the program after a
# few strokes in several colours and alphas, drawn with real input under Wine.
# Do not run it while the tests of the same build tree run: it starts and
# stops that tree's Wine session.
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: tests/e2e/readme-screenshot.sh [-h|--help] [PNG]

Regenerates docs/screenshot.png (or writes PNG instead): starts the 32-bit
program under Wine on a private Xvfb, draws a few strokes with real input and
saves the dialog.
Builds what is out of date first. Do not run it while the tests of the same
build tree run: it starts and stops that tree's Wine session.

Environment:
  LINTROVE_BUILD  the build directory (default: build/ in the checkout); the
                  tree used is $LINTROVE_BUILD/win32. The screenshots of a
                  failed step stay in $LINTROVE_BUILD/win32/readme-screenshot-shots/.
TEXT
}
case ${1-} in
  -h | --help) usage; exit 0 ;;
  -*) echo "readme-screenshot.sh: unknown option: $1" >&2; usage >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
  echo "readme-screenshot.sh: unexpected argument: $2" >&2
  usage >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LINTROVE_BUILD:-$root/build}
tree="$build/win32"
out=$(realpath -m "${1:-$root/docs/screenshot.png}")

"$root/tools/install-deps.sh"
. "$root/tools/build-trees.sh"
echo "readme-screenshot: building $tree (log: $tree.build.log)" >&2
configure "$tree" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/mingw-i686.cmake"
build_tree "$tree" GdipLintrove cursors lintrove_probe

"$root/tools/wine-session.sh" start "$tree"
trap '"$root/tools/wine-session.sh" stop "$tree"' EXIT
echo "readme-screenshot: drawing under Wine (about half a minute)" >&2
python3 "$root/tests/e2e/readme_screenshot.py" --build "$tree" --exe "$tree/GdipLintrove.exe" \
  --probe "$tree/tests/e2e/lintrove_probe.exe" --out "$out" \
  --shots "$tree/readme-screenshot-shots"
optipng -quiet -o5 -strip all "$out"
