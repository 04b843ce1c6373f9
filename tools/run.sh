#!/usr/bin/env bash
# Builds GdipLintrove.exe and starts it under Wine from its install folder,
# where Cursors\ lies below the working directory. On the user's X display when
# there is one; otherwise on an Xvfb of its own, where it saves a screenshot of
# the running program, says where, and ends it. Installs what is missing first.
# Usage: run.sh [--64]   (--64: the 64-bit program, under wine64)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${LINTROVE_BUILD:-$root/build}
tree="$build/win32"
dist="$build/dist"
toolchain=mingw-i686
loader=wine
shot="$build/GdipLintrove-screenshot.png"
case ${1:-} in
  "") ;;
  --64)
    tree="$build/win64"
    dist="$build/dist-win64"
    toolchain=mingw-x86_64
    # Debian keeps wine64 out of PATH.
    loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
    shot="$build/GdipLintrove-win64-screenshot.png"
    ;;
  *) echo "usage: run.sh [--64]" >&2; exit 2 ;;
esac

"$root/tools/install-deps.sh"
. "$root/tools/build-trees.sh"

configure "$tree" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/$toolchain.cmake"
build_tree "$tree" GdipLintrove cursors
cmake --install "$tree" --prefix "$dist" >/dev/null

export WINEPREFIX="$build/wine-run-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='

log="$build/wine-run.log"
: >"$log"

if [ -n "${DISPLAY:-}" ]; then
  "$root/tools/wine-prefix.sh" "$WINEPREFIX" "$log"
  cd "$dist"
  exec "$loader" GdipLintrove.exe
fi

# No display: an Xvfb of our own, one screenshot, then end it all.
state=$(mktemp -d)
display_file="$state/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$display_file" </dev/null >"$state/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" >/dev/null 2>&1 || true
  rm -rf "$state"
}
trap cleanup EXIT
for _ in $(seq 300); do grep -q '[0-9]' "$display_file" && break; sleep 0.1; done
export DISPLAY=":$(tr -dc '0-9' <"$display_file")"

# The prefix is made (or brought up to date) first, on its own: the program's
# first start would otherwise wait for it, for as long as that takes on a busy
# machine.
"$root/tools/wine-prefix.sh" "$WINEPREFIX" "$log"

(cd "$dist" && exec "$loader" GdipLintrove.exe </dev/null >>"$log" 2>&1) &
program=$!
window=
for _ in $(seq 1200); do
  window=$(xwininfo -name 'GDIPlus Lintrove' 2>/dev/null | awk '/Window id:/ {print $4}' || true)
  if [ -n "$window" ]; then break; fi
  if ! kill -0 "$program" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "run: GdipLintrove showed no window (Wine's output: $log)" >&2
  exit 1
fi
sleep 1  # let the dialog paint its controls
import -display "$DISPLAY" -window "$window" "$shot"
echo "No X display: GdipLintrove ran on a private Xvfb; screenshot saved to $shot"
