#!/usr/bin/env bash
set -euo pipefail

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../tools/lib/lintrove.sh" run
root=$(lt_root)
lt_usage "usage: tools/run.sh [--64] [--scale 100|125|150|200]

Builds GdipLintrove.exe and starts it under Wine from its install folder
(BUILD/dist, or BUILD/dist-win64 for --64), where its Cursors folder lies below
the working directory. Installs first what building and running need.

With an X display the program runs there until its window is closed, and the
command ends with the program's exit code; it says that the program is open
once the dialog shows painted. Without one (DISPLAY unset or empty) it runs on
a private Xvfb: the command saves a screenshot of the dialog to
BUILD/GdipLintrove-screenshot.png (BUILD/GdipLintrove-win64-screenshot.png for
--64), says so, and ends the program. A display that goes away while the
program runs ends the command with exit 1, saying so.

  --64         the 64-bit program (PE32+, under wine64)
  --scale P    the display scale, in per cent: 100 (96 DPI, the default), 125,
               150 or 200, as on a high-DPI desktop. Each scale has Wine
               prefixes of its own (BUILD/wine-run-prefix-P and the session of
               BUILD/wine-run-headless-P; at 100 those without -P), since a
               prefix takes a new scale only once its wineserver restarts,
               which would end a program open there; the screenshot is named
               after the scale (BUILD/GdipLintrove-screenshot-P.png). The
               private Xvfb is large enough for the dialog at 200 %.
  -h, --help   this text

Wine runs in your locale; where its charset is not UTF-8 (LC_ALL=C, say), in
the same language with a UTF-8 character type, without which Wine cannot use
a folder whose name has letters outside ASCII.

Environment:
  DISPLAY         the X display to run on
$(lt_build_help)

Runs on a display use the Wine prefix BUILD/wine-run-prefix; runs without one
run in the Wine session of BUILD/wine-run-headless (its prefix, Xvfb and
wineserver, tools/wine-session.sh), one at a time per build folder (a second
waits, saying so). Each run ends only the processes it started. Wine's output
goes to a log of the run's own in BUILD/logs/, named when the program starts
and kept when the run fails."

arch=win32
scale=100
while [ $# -gt 0 ]; do
  case $1 in
    --64) arch=win64 ;;
    --scale)
      if [ $# -lt 2 ]; then lt_usage_error "--scale needs a value: 100, 125, 150 or 200"; fi
      case $2 in
        100 | 125 | 150 | 200) scale=$2 ;;
        *) lt_usage_error "--scale takes 100, 125, 150 or 200, not '$2'" ;;
      esac
      shift ;;
    -h | --help) lt_help ;;
    -*) lt_usage_error "unknown option: $1" ;;
    *) lt_usage_error "unexpected argument: $1" ;;
  esac
  shift
done

build=$(lt_build_folder)
tree="$build/$arch"
# What a run uses, chosen by its options: the install folder it starts the
# program from, the Wine prefix of a run on a display, the folder of the Wine
# session of a run without one, and that run's screenshot.
if [ "$arch" = win64 ]; then
  dist="$build/dist-win64"
  shot="$build/GdipLintrove-win64-screenshot.png"
else
  dist="$build/dist"
  shot="$build/GdipLintrove-screenshot.png"
fi
# A scale other than 100 % has prefixes and a screenshot of its own.
dpi=$((scale * 96 / 100))
suffix=
if [ "$scale" != 100 ]; then
  suffix=-$scale
  shot="${shot%.png}$suffix.png"
fi
display_prefix="$build/wine-run-prefix$suffix"
headless="$build/wine-run-headless$suffix"
window_deadline=120  # seconds for the dialog to show, on a busy machine too
paint_deadline=30    # seconds for it to show painted, once it shows

# What this run started, ended by cleanup whatever way the run ends (the Wine
# session, after it, by the library).
program=
program_start=
state=
log=
keep_log=1
cleanup() {
  if lt_is_process "$program" "$program_start"; then
    end_program
    lt_say "ended GdipLintrove (pid $program)"
  fi
  if [ -n "$state" ]; then rm -rf "$state"; fi
  # A log is kept for a run that failed, unless there is nothing in it.
  if [ -n "$log" ] && { [ "$keep_log" = 0 ] || [ ! -s "$log" ]; }; then rm -f "$log"; fi
}
lt_handle_interrupts cleanup
# The run's own files: the tools' answers while it waits, the screenshot.
state=$(mktemp -d)

# end_program: asks our program to end (SIGTERM), and makes sure it has.
end_program() {
  kill "$program" 2>/dev/null || true
  lt_wait_for 5 lt_not_process "$program" "$program_start" || kill -KILL "$program" 2>/dev/null || true
}

# display_there: whether the X display $DISPLAY still answers.
display_there() {
  timeout 10 xwininfo -root >/dev/null 2>&1
}

# display_gone WHAT: ends the run, saying that the display went away, when it
# has (WHAT: what happened then); returns otherwise.
display_gone() {
  if display_there; then return 0; fi
  keep_log=1
  lt_die "display $DISPLAY went away; $1 (Wine's output: $log)"
}

# our_window: the X window of our program's dialog on $DISPLAY, once it shows
# (Wine gives each window the Unix pid of its process as _NET_WM_PID), into
# $state/window.
our_window() {
  local id
  : >"$state/window"
  xwininfo -root -tree >"$state/tree" 2>>"$log" || return 1
  awk '$2 == "\"GDIPlus" && $3 == "Lintrove\":" {print $1}' "$state/tree" >"$state/ids"
  while read -r id; do
    if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $program" &&
      xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id" >"$state/window"
      return 0
    fi
  done <"$state/ids"
  return 1
}

# program_ended WHEN: when our program has ended, ends the run, naming the
# display when that went away, else the program's exit code and the log
# (WHEN: the moment, for the message); returns while the program runs.
program_ended() {
  if lt_is_process "$program" "$program_start"; then return 0; fi
  local status=0
  wait "$program" || status=$?
  program=
  display_gone "GdipLintrove ended (exit code $status) $1"
  # On a display a person may close the dialog as soon as it shows.
  if [ "$status" -eq 0 ] && [ "$on_display" = 1 ]; then
    keep_log=0
    lt_say "GdipLintrove ended (exit code 0) on display $DISPLAY"
    exit 0
  fi
  tail -n 15 "$log" >&2
  lt_die "GdipLintrove ended (exit code $status) $1 on display $DISPLAY; Wine's output (the end of it above): $log"
}

# window_shown: whether our program's window shows (sets $window); ends the
# run when the program has ended instead.
window_shown() {
  if our_window; then
    read -r window <"$state/window"
    return 0
  fi
  program_ended "before its window showed"
  return 1
}

# start_program TEXT: starts GdipLintrove from its install folder, says TEXT
# once the program is recorded as this run's (so that an interrupt from then on
# finds it to end), and waits for its window; sets $window. Fails, naming the
# log, when it ends or shows nothing.
start_program() {
  (cd "$dist" && exec "$loader" GdipLintrove.exe) </dev/null >>"$log" 2>&1 &
  program=$!
  lt_read_start program_start "$program"
  lt_say "$1"
  lt_wait_for "$window_deadline" window_shown ||
    lt_die "GdipLintrove showed no window on display $DISPLAY within $window_deadline s; Wine's output: $log"
}

# tool_failed TOOL STATUS: ends the run, naming the display when it went
# away, else TOOL, its exit status and what it said ($state/error).
tool_failed() {
  local said=
  display_gone "$1 could not read the screen then"
  said=$(tr '\n' ' ' <"$state/error")
  lt_die "$1 failed (exit $2) on display $DISPLAY: ${said:-it said nothing}"
}

# shot_painted: a picture of the dialog in $state/shot.png; whether the dialog
# is painted whole: its palette's 144 swatches on screen (as many colours at
# least, the pure red, green and blue of the table's last column among them,
# as pure as the display's depth keeps them:
# a dialog still grey has that many in its caption's smoothed letters alone),
# and the picture alike to the one before. The picture is the screen's, cut to
# the window: what X holds for the window itself is not what shows when Wine
# 10 shows the program stretched to a scale (grey, there). The tools' answers
# go through files rather than $(...), which keeps these waits, where an
# interrupt is most likely to come, free of command substitutions. A tool that
# fails ends the run, naming it (or the display, when that went away).
previous=
colours=0
shot_painted() {
  local geometry current='' status=0
  colours=0
  program_ended "before its dialog showed painted"
  xwininfo -id "$window" >"$state/info" 2>"$state/error" || status=$?
  if [ "$status" -ne 0 ]; then tool_failed "xwininfo -id $window" "$status"; fi
  awk '/Absolute upper-left X:/ {x = $NF} /Absolute upper-left Y:/ {y = $NF} /^ *Width:/ {w = $NF}
    /^ *Height:/ {h = $NF} END {if (w > 0 && h > 0) printf "%dx%d+%d+%d\n", w, h, x, y}' \
    "$state/info" >"$state/geometry"
  read -r geometry <"$state/geometry" || return 1
  import -display "$DISPLAY" -window root -crop "$geometry" +repage -depth 8 "$state/shot.png" \
    2>"$state/error" || status=$?
  if [ "$status" -ne 0 ]; then tool_failed "import (ImageMagick)" "$status"; fi
  md5sum <"$state/shot.png" >"$state/md5"
  read -r current <"$state/md5" || true
  # One line per colour, after a heading.
  convert "$state/shot.png" -unique-colors txt:- >"$state/unique" 2>"$state/error" || status=$?
  if [ "$status" -ne 0 ]; then tool_failed "convert (ImageMagick)" "$status"; fi
  local unique=()
  mapfile -t unique <"$state/unique"
  colours=$((${#unique[@]} > 0 ? ${#unique[@]} - 1 : 0))
  # Pure as the screen holds it: at 30 bits a channel's top 1023 reads as FE.
  local top='F[0123456789ABCDEF]'
  if [ "$colours" -ge 144 ] && [ "$current" = "$previous" ] && grep -q "#${top}0000 " "$state/unique" &&
    grep -q "#00${top}00 " "$state/unique" && grep -q "#0000${top} " "$state/unique"; then
    return 0
  fi
  previous=$current
  return 1
}

"$root/tools/install-deps.sh" run
for tool in xwininfo:x11-utils xprop:x11-utils import:imagemagick convert:imagemagick md5sum:coreutils; do
  lt_need "${tool%%:*}" "${tool#*:}"
done

if [ -n "${DISPLAY:-}" ]; then
  if ! why=$(timeout 10 xwininfo -root 2>&1 >/dev/null); then
    lt_die "cannot open the X display \"$DISPLAY\" (DISPLAY): ${why:-no answer within 10 s}." \
      "To run without a display, on a private Xvfb that saves a screenshot: env -u DISPLAY $0"
  fi
fi

lt_configure "$build" "$arch" -DLINTROVE_TESTS=IF_FOUND
lt_build_tree "$build" "$arch" GdipLintrove cursors
# Wine's loader for the tree's programs, as its configure found it.
loader=$(lt_tree_loader "$build" "$arch")
cmake --install "$tree" --prefix "$dist" >"$state/install.log" 2>&1 ||
  { cat "$state/install.log" >&2; lt_die "cmake --install $tree could not install the program into $dist"; }

mkdir -p "$build/logs"
log="$build/logs/run-$arch-$(date +%Y%m%d-%H%M%S)-$$.log"
: >"$log"

on_display=0
if [ -n "${DISPLAY:-}" ]; then
  on_display=1
  lt_wine_env "$display_prefix" errors
  "$root/tools/wine-prefix.sh" "$WINEPREFIX" "$log" "$dpi"
  start_program "starting GdipLintrove on display $DISPLAY (Wine's output: $log)"
  # Open, to a person, once the dialog shows painted; a desktop may cover its
  # palette, which then says nothing of the program.
  if lt_wait_for "$paint_deadline" shot_painted; then
    lt_say "GdipLintrove is open on display $DISPLAY; closing its window ends it and this command"
  else
    lt_say "GdipLintrove is open on display $DISPLAY, though its palette was not seen painted on the screen" \
      "within $paint_deadline s ($colours colours; another window may cover it); closing its window ends it" \
      "and this command"
  fi
  status=0
  wait "$program" || status=$?
  program=
  if [ "$status" -ne 0 ]; then
    display_gone "GdipLintrove ended with exit code $status"
    lt_die "GdipLintrove ended with exit code $status; Wine's output: $log"
  fi
  keep_log=0
  exit 0
fi

# No display: the Wine session of runs without one (its own prefix, Xvfb
# and wineserver), one run at a time.
mkdir -p "$headless/wine"
echo "$dpi" >"$headless/wine/dpi"  # the scale of the session's prefix
# The prefix of the runs before the session was theirs moves into it.
if [ -z "$suffix" ] && [ -d "$build/wine-run-headless-prefix" ] && [ ! -e "$headless/wine/prefix" ]; then
  mv "$build/wine-run-headless-prefix" "$headless/wine/prefix"
  rm -f "$build/wine-run-headless-prefix.lock" "$build/wine-run-headless.lock" "$build/wine-run-headless.xvfb"
fi
lt_say "starting the Wine session of runs without a display, or waiting for the run that has it" \
  "(log: $headless/wine/wineboot.log)"
LINTROVE_DISPLAYS=1 lt_session_start "$headless"
# shellcheck source=/dev/null  # written by tools/wine-session.sh
. "$headless/wine/session.env"
export WINEDEBUG=fixme-all  # Wine's error messages kept in the run's log
lt_wine_locale
start_program "starting GdipLintrove on a private Xvfb ($DISPLAY; Wine's output: $log)"

# The screenshot waits for the dialog to be painted whole.
if ! lt_wait_for "$paint_deadline" shot_painted; then
  mv -f "$state/shot.png" "$shot" 2>/dev/null || true
  lt_die "the dialog did not finish painting within $paint_deadline s ($colours colours on screen);" \
    "last picture: $shot; Wine's output: $log"
fi
mv -f "$state/shot.png" "$shot"
echo "No X display: GdipLintrove ran on a private Xvfb; screenshot saved to $shot"
keep_log=0
