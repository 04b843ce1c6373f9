#!/usr/bin/env bash
# Regenerates docs/screenshot.png, the README's picture of the program after a
# few strokes in several colours and alphas, drawn with real input under Wine.
# Usage: tests/e2e/readme-screenshot.sh   (build tree: $LINTROVE_BUILD/win32, default build/win32)
# Do not run it while the tests of the same build tree run: it starts and
# stops that tree's Wine session.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LINTROVE_BUILD:-$root/build}
tree="$build/win32"

"$root/tools/install-deps.sh"
. "$root/tools/build-trees.sh"
configure "$tree" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/mingw-i686.cmake"
build_tree "$tree" GdipLintrove cursors lintrove_probe

"$root/tools/wine-session.sh" start "$tree"
trap '"$root/tools/wine-session.sh" stop "$tree"' EXIT
python3 "$root/tests/e2e/readme_screenshot.py" --build "$tree" --exe "$tree/GdipLintrove.exe" \
  --probe "$tree/tests/e2e/lintrove_probe.exe" --out "$root/docs/screenshot.png"
optipng -quiet -o5 -strip all "$root/docs/screenshot.png"
