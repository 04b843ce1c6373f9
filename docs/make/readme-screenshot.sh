#!/usr/bin/env bash
set -euo pipefail

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../../tools/lib/lintrove.sh" readme-screenshot
root=$(lt_root)
lt_usage "usage: docs/make/readme-screenshot.sh [PNG]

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
$(lt_build_help)"

lt_at_most_one "$@"
out=$(realpath -m -- "${1:-$root/docs/screenshot.png}")

build=$(lt_build_folder)
tree="$build/win32"
lt_handle_interrupts
"$root/tools/install-deps.sh" test
lt_configure "$build" win32
lt_build_tree "$build" win32 GdipLintrove cursors lintrove_probe
lt_say "drawing the picture (about half a minute)"
lt_in_session "$tree" "$(lt_python_path)" "$root/docs/make/readme_screenshot.py" --build "$tree" --exe "$tree/GdipLintrove.exe" \
  --probe "$tree/tests/e2e/lintrove_probe.exe" --out "$out" --shots "$tree/readme-screenshot-shots"
