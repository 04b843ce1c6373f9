#!/usr/bin/env bash
# Makes a Wine prefix ready for Lintrove before any program starts in it, or
# brings an older one up to date:
#  - Wine's own font files in windows\Fonts (this Wine build does not find them
#    where fonts-wine puts them): without them "MS Sans Serif" gives base units
#    of 6 x 12 instead of 6 x 13, and the dialog comes out too short;
#  - a crash ends the process instead of waiting in Wine's crash dialog;
#  - Wine draws the window frames itself (a bare Xvfb has no window manager);
#  - the fonts of message boxes: the text in the 8-point "MS Sans Serif"
#    bitmap face, which draws exactly as wide as it measures (Tahoma's bitmaps
#    draw wider than its outlines measure, and the box clipped the last digit
#    of the GDI+ version), and the caption in regular-weight Tahoma, as
#    Windows 7 has it (Wine sizes a box without its caption, and bold Tahoma
#    clipped "GDIPlus version");
#  - the window metrics and colours that Wine 8 and Wine 10 make differently,
#    set to Wine 8's, so that both show the same windows: a prefix made by
#    Wine 10 has a caption 25 pixels high instead of 18 (every window 7 pixels
#    taller, the "Check GDI+" box's caption cut), small captions of 17 instead
#    of 15, Tahoma of height 8 instead of "MS Shell Dlg" 8 pt for icons, menus,
#    small captions and status bars, and grey text of 106 instead of 166;
#  - the display scale: LogPixels (96 by default; 120, 144 and 192 as on a
#    high-DPI screen), which takes effect when the prefix's wineserver next
#    starts.
# Called by the commands and by tools/wine-session.sh and tools/wine-run.sh.
# Exits non-zero, saying why, when the prefix cannot be made so.
set -euo pipefail

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../tools/lib/lintrove.sh" wine-prefix
lt_usage "usage: tools/wine-prefix.sh PREFIX LOG [DPI]
Makes the Wine prefix PREFIX ready for GdipLintrove (Wine's own fonts, no
crash dialog, frames drawn by Wine, Wine 8's window metrics, the display scale
DPI: 96, the default, 120, 144 or 192), or brings an older one up to date;
Wine's output goes to the file LOG. Both are absolute paths. Exit code 1,
saying why, when the prefix cannot be made so; 2 when the words are wrong."
lt_no_option "$@"
if [ $# -ne 2 ] && [ $# -ne 3 ]; then lt_usage_error "expected PREFIX and LOG, and perhaps DPI"; fi
dpi=${3:-96}
case $dpi in
  96 | 120 | 144 | 192) ;;
  *) lt_usage_error "DPI is 96, 120, 144 or 192, not '$dpi'" ;;
esac
case "$1|$2" in
  /*\|/*) ;;
  *) lt_usage_error "PREFIX and LOG are absolute paths, not '$1' and '$2'" ;;
esac
prefix=$1
log=$2
lt_wine_env "$prefix"

fonts_source=/usr/share/wine/fonts
# Raised whenever the settings below change, so that older prefixes get them.
settings_version=5
stamp="$prefix/.lintrove-ready"

# logfont FACE WEIGHT [HEIGHT]: a LOGFONTW as the registry holds it, HEIGHT
# pixels high at 96 DPI (default 11: 8 points), which Wine scales with the
# display scale.
logfont() {
  local face=$1 weight=$2 height=${3:-11} hex i
  hex=$(printf '%02xffffff%024x%02x%02x0000' $((256 - height)) 0 $((weight & 255)) $((weight >> 8)))
  hex+='0000000000000022'
  for ((i = 0; i < 32; i++)); do
    if [ "$i" -lt "${#face}" ]; then hex+=$(printf '%02x00' "'${face:i:1}"); else hex+='0000'; fi
  done
  echo "$hex"
}

mkdir -p "$(dirname "$log")" "$(dirname "$prefix")"
# One run at a time makes or mends a prefix. Wine's processes started here
# (its server lives on after us) do not get the lock ({lock}>&-).
exec {lock}>"$prefix.lock"
if ! flock -n "$lock"; then
  lt_say "waiting for another run that is making the Wine prefix $prefix"
  flock -w 600 "$lock" || lt_die "another run kept the Wine prefix $prefix locked for 10 minutes"
fi

# Wine's commands that a prefix is made with; a missing one is not a slow one.
lt_need wine wine
lt_need wineboot wine
wineserver=$(lt_wineserver) || exit 1

# With a 64-bit Wine installed (Debian's wine64: its loader on the PATH, or in
# /usr/lib/wine beside wine32's) one 64-bit (WoW64) prefix runs both programs;
# a 32-bit-only prefix (no syswow64), made before, cannot start the 64-bit one.
if { command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ]; } && [ -d "$prefix/drive_c/windows" ] &&
  [ ! -d "$prefix/drive_c/windows/syswow64" ]; then
  lt_say "the Wine prefix $prefix is 32-bit only: making it anew"
  "$wineserver" -k {lock}>&- >/dev/null 2>&1 || true
  if timeout 10 "$wineserver" -w {lock}>&- >/dev/null 2>&1; then lt_wine_forget_server "$prefix"; fi
  rm -rf "$prefix"
fi
if [ ! -f "$stamp" ]; then
  lt_say "making the Wine prefix $prefix, first run only (log: $log)"
  status=0
  timeout 600 wineboot -i </dev/null >>"$log" 2>&1 {lock}>&- || status=$?
  if [ "$status" -eq 124 ]; then lt_die "waited 10 minutes for wineboot to make the prefix $prefix, in vain (log: $log)"; fi
  if [ "$status" -eq 126 ] || [ "$status" -eq 127 ]; then
    lt_die "wineboot could not be started (exit $status: $(command -v wineboot || echo missing)) to make the prefix $prefix"
  fi
  if [ "$status" -ne 0 ]; then lt_die "wineboot could not make the prefix $prefix (log: $log)"; fi
  # A new prefix's services end on their own; a program started while they
  # are ending can fail to show its window.
  status=0
  timeout 120 "$wineserver" -w || status=$?
  if [ "$status" -eq 124 ]; then
    lt_die "waited 2 minutes for the Wine server of the new prefix $prefix to end after its services, in vain"
  fi
  if [ "$status" -ne 0 ]; then lt_die "$wineserver -w failed (exit $status) for the new prefix $prefix"; fi
fi

# The stamp names the settings and the scale they were written for.
ready="$settings_version $dpi"
if [ "$(cat "$stamp" 2>/dev/null)" != "$ready" ]; then
  if [ -s "$stamp" ]; then
    lt_say "bringing the Wine prefix $prefix up to date (settings $(cat "$stamp") -> $ready; log: $log)"
  fi
  metrics='HKCU\Control Panel\Desktop\WindowMetrics'
  # Wine sizes a message box from its text, whose "MS Sans Serif" grows by
  # whole bitmap sizes only, while the caption's Tahoma grows with the scale:
  # at 120 and 144 DPI "GDIPlus version" in 8-point Tahoma is wider than the
  # box leaves it. Above 96 DPI the caption's font is as high as the box's
  # text (10 pixels), so that the caption shows whole.
  case $dpi in
    96) caption_height=11 ;;
    120) caption_height=10 ;;
    144) caption_height=8 ;;
    192) caption_height=6 ;;
  esac
  settings=(
    "crash dialog off|HKCU\\Software\\Wine\\WineDbg|ShowCrashDialog|REG_DWORD|0"
    "window frames drawn by Wine|HKCU\\Software\\Wine\\X11 Driver|Decorated|REG_SZ|N"
    "message box text font|$metrics|MessageFont|REG_BINARY|$(logfont 'MS Sans Serif' 400)"
    "caption font|$metrics|CaptionFont|REG_BINARY|$(logfont 'MS Shell Dlg' 400 "$caption_height")"
    "caption height|$metrics|CaptionHeight|REG_SZ|18"
    "small caption height|$metrics|SmCaptionHeight|REG_SZ|15"
    "small caption width|$metrics|SmCaptionWidth|REG_SZ|15"
    "small caption font|$metrics|SmCaptionFont|REG_BINARY|$(logfont 'MS Shell Dlg' 400)"
    "icon font|$metrics|IconFont|REG_BINARY|$(logfont 'MS Shell Dlg' 400)"
    "menu font|$metrics|MenuFont|REG_BINARY|$(logfont 'MS Shell Dlg' 400)"
    "status bar font|$metrics|StatusFont|REG_BINARY|$(logfont 'MS Shell Dlg' 400)"
    "grey text colour|HKCU\\Control Panel\\Colors|GrayText|REG_SZ|166 166 166"
    "display scale|HKCU\\Control Panel\\Desktop|LogPixels|REG_DWORD|$dpi"
  )
  for setting in "${settings[@]}"; do
    IFS='|' read -r what key name type data <<<"$setting"
    wine reg add "$key" /v "$name" /t "$type" /d "$data" /f </dev/null >>"$log" 2>&1 {lock}>&- ||
      lt_die "could not set the $what ($key\\$name) in $prefix (Wine's output: $log)"
  done
  # The settings reach the registry file when the server ends, a few seconds
  # after its last program; another run's program may keep it up longer.
  status=0
  timeout 10 "$wineserver" -w || status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; then
    lt_warn "$wineserver -w failed (exit $status) after the settings of $prefix were written; going on"
  elif [ "$status" -eq 124 ]; then
    lt_warn "the Wine server of $prefix still runs 10 s after the settings were written (another run's program may" \
      "keep it up); going on"
  fi
fi

# Checked on every run, whatever the stamp says: cheap, and it mends a prefix
# whose fonts went missing.
fonts="$prefix/drive_c/windows/Fonts"
shopt -s nullglob
sources=("$fonts_source"/*)
if [ "${#sources[@]}" -eq 0 ]; then
  lt_die "Wine's own fonts are missing ($fonts_source, package fonts-wine): without them the" \
    "dialog would be laid out with the wrong font and the wrong sizes"
fi
mkdir -p "$fonts" || lt_die "no Fonts folder in $prefix"
for font in "${sources[@]}"; do
  target="$fonts/$(basename "$font")"
  if ! cmp -s "$font" "$target"; then
    # shellcheck disable=SC2015  # lt_die ends the command
    cp "$font" "$target" 2>>"$log" && cmp -s "$font" "$target" ||
      lt_die "could not copy $font into $fonts: the dialog would get the wrong font"
  fi
done

echo "$ready" >"$stamp"
