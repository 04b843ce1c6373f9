#!/usr/bin/env bash
# Makes a Wine prefix ready for Lintrove, or brings one made by an earlier
# version of the project up to date, before any program starts in it:
#  - Wine's own font files in the prefix's windows\Fonts. This Wine build does
#    not find them where fonts-wine installs them, and without them "MS Sans
#    Serif" falls back to a font one pixel shorter: the dialog's base units
#    become 6 x 12 instead of 6 x 13, and the canvas and the palette come out
#    shorter than the program draws them;
#  - a crash ends the process instead of waiting in Wine's crash dialog;
#  - Wine draws the windows' frames itself, as Windows does (a bare Xvfb has
#    no window manager to draw any).
# Usage: wine-prefix.sh PREFIX LOG   (LOG receives Wine's output)
# Exits non-zero, saying why, when the prefix cannot be made so.
set -euo pipefail

prefix=$1
log=$2
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='

fonts_source=/usr/share/wine/fonts
# Raised whenever the settings below change, so that older prefixes get them.
settings_version=2
stamp="$prefix/.lintrove-ready"

fail() {
  echo "wine-prefix: $*" >&2
  if [ -s "$log" ]; then
    echo "wine-prefix: Wine's output is in $log" >&2
  fi
  exit 1
}

mkdir -p "$(dirname "$log")"
# With wine64 installed, one 64-bit (WoW64) prefix runs both programs. A prefix
# made before wine64 was there is 32-bit only (no syswow64) and cannot start a
# PE32+ program: it is made anew.
if [ -x /usr/lib/wine/wine64 ] && [ -d "$prefix/drive_c/windows" ] &&
  [ ! -d "$prefix/drive_c/windows/syswow64" ]; then
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
fi
if [ ! -f "$stamp" ]; then
  wineboot -i </dev/null >>"$log" 2>&1 || fail "wineboot could not make the prefix $prefix"
  # A new prefix's services end on their own; a program started while they
  # are ending can fail to show its window.
  wineserver -w
fi

if [ "$(cat "$stamp" 2>/dev/null)" != "$settings_version" ]; then
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    </dev/null >>"$log" 2>&1 || fail "could not turn off the crash dialog in $prefix"
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f \
    </dev/null >>"$log" 2>&1 || fail "could not let Wine draw the window frames in $prefix"
  wineserver -w
fi

# Checked on every run, whatever the stamp says: cheap, and it mends a prefix
# whose fonts went missing.
fonts="$prefix/drive_c/windows/Fonts"
shopt -s nullglob
sources=("$fonts_source"/*)
if [ "${#sources[@]}" -eq 0 ]; then
  fail "Wine's own fonts are missing ($fonts_source, package fonts-wine): without them the" \
    "dialog would be laid out with the wrong font and the wrong sizes"
fi
mkdir -p "$fonts" || fail "no Fonts folder in $prefix"
for font in "${sources[@]}"; do
  target="$fonts/$(basename "$font")"
  if ! cmp -s "$font" "$target"; then
    cp "$font" "$target" 2>>"$log" && cmp -s "$font" "$target" ||
      fail "could not copy $font into $fonts: the dialog would get the wrong font"
  fi
done

echo "$settings_version" >"$stamp"
