#!/usr/bin/env bash
set -euo pipefail

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../../tools/lib/lintrove.sh" alpha-guide
root=$(lt_root)
lt_usage "usage: docs/make/alpha-guide.sh [DIR]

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
$(lt_build_help)"

lt_at_most_one "$@"
out=$(realpath -m -- "${1:-$root/docs}")

build=$(lt_build_folder)
tree="$build/win32"
lt_handle_interrupts
"$root/tools/install-deps.sh" test
lt_configure "$build" win32
lt_build_tree "$build" win32 GdipLintrove cursors lintrove_probe lintrove_probe_hook stroke_bench
lt_say "drawing and checking the guide's pictures, then the stroke benchmark (about half a minute)"
lt_in_session "$tree" "$(lt_python_path)" "$root/docs/make/alpha_guide.py" --build "$tree" --exe "$tree/GdipLintrove.exe" \
  --probe "$tree/tests/e2e/lintrove_probe.exe" --bench "$tree/bench/stroke_bench.exe" --out "$out" \
  --shots "$tree/alpha-guide-shots"
