#!/usr/bin/env bash
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
command=alpha-guide
. "$root/tools/lib/tree-session.sh"
usage="usage: docs/make/alpha-guide.sh [DIR]

Regenerates docs/alpha.md and its pictures in docs/alpha/, the picture guide
to per-pixel alpha, from the program itself: strokes drawn with real input
under Wine, stored words and screen pixels read back and checked, and the
stroke benchmark's figures. Writes nothing unless every check holds. Uses the
32-bit tree BUILD/win32 and its Wine session; while another run uses that
session (the tests, a soak) it waits for it to end, saying so, for at most 30
minutes. Installs first what it needs. The
screenshots of a failed check stay in BUILD/win32/alpha-guide-shots/.

  DIR         where alpha.md and alpha/ go (default: docs/ in the checkout)
  -h, --help  this text

Environment:
$build_help"

optional_argument "$@"
out=$(realpath -m -- "${argument:-$root/docs}")

prepare_tree test win32 GdipLintrove cursors lintrove_probe lintrove_probe_hook stroke_bench
say "drawing and checking the guide's pictures, then the stroke benchmark (about half a minute)"
run_in_session python3 "$root/docs/make/alpha_guide.py" --build "$tree" --exe "$tree/GdipLintrove.exe" \
  --probe "$tree/tests/e2e/lintrove_probe.exe" --bench "$tree/bench/stroke_bench.exe" --out "$out" \
  --shots "$tree/alpha-guide-shots"
