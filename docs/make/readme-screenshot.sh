#!/usr/bin/env bash
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
command=readme-screenshot
. "$root/tools/lib/tree-session.sh"
usage="usage: docs/make/readme-screenshot.sh [PNG]

Regenerates docs/screenshot.png, the README's picture of the program after a
few strokes in several colours and alphas, drawn with real input under Wine,
or writes PNG instead. Uses the 32-bit tree BUILD/win32 and its Wine session;
while another run uses that session (the tests, a soak) it waits for it to
end, saying so, for at most 30 minutes. Installs first what it needs. The
screenshots of a failed step stay in
BUILD/win32/readme-screenshot-shots/.

  PNG         the picture to write (default: docs/screenshot.png in the checkout)
  -h, --help  this text

Environment:
$build_help"

optional_argument "$@"
out=$(realpath -m -- "${argument:-$root/docs/screenshot.png}")

prepare_tree test win32 GdipLintrove cursors lintrove_probe
say "drawing the picture (about half a minute)"
run_in_session python3 "$root/docs/make/readme_screenshot.py" --build "$tree" --exe "$tree/GdipLintrove.exe" \
  --probe "$tree/tests/e2e/lintrove_probe.exe" --out "$out" --shots "$tree/readme-screenshot-shots"
