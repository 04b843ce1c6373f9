#!/usr/bin/env bash
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
command=run
. "$root/tools/lib/command.sh"
usage="usage: tools/run.sh [--64] [--scale 100|125|150|200]

Builds GdipLintrove.exe and starts it under Wine from its install folder
(BUILD/dist, or BUILD/dist-win64 for --64), where its Cursors folder lies below
the working directory. Installs first what building and running need.

With an X display the program runs there until its window is closed, and the
command ends with the program's exit code. Without one (DISPLAY unset or
empty) it runs on a private Xvfb: the command saves a screenshot of the dialog
to BUILD/GdipLintrove-screenshot.png (BUILD/GdipLintrove-win64-screenshot.png
for --64), says so, and ends the program.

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

Environment:
  DISPLAY         the X display to run on
$build_help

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
      if [ $# -lt 2 ]; then usage_error "--scale needs a value: 100, 125, 150 or 200"; fi
      case $2 in
        100 | 125 | 150 | 200) scale=$2 ;;
        *) usage_error "--scale takes 100, 125, 150 or 200, not '$2'" ;;
      esac
      shift ;;
    -h | --help) usage_help ;;
    -*) usage_error "unknown option: $1" ;;
    *) usage_error "unexpected argument: $1" ;;
  esac
  shift
done

build=$(build_folder "$root")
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

# What this run started, ended by cleanup whatever way the run ends.
program=
program_start=
session=
state=
log=
keep_log=1
cleanup() {
  if is_process "$program" "$program_start"; then
    end_program
    say "ended GdipLintrove (pid $program)"
  fi
  # The session's wineserver goes, and with it whatever still runs in its
  # prefix (Wine's services, started for our program); Xvfb goes after them.
  if [ -n "$session" ]; then "$root/tools/wine-session.sh" stop "$session"; fi
  if [ -n "$state" ]; then rm -rf "$state"; fi
  if [ -n "$log" ] && [ "$keep_log" = 0 ]; then rm -f "$log"; fi
}
handle_interrupts
# The run's own files: the tools' answers while it waits, the screenshot.
state=$(mktemp -d)

fail() {
  say "$*"
  exit 1
}

# end_program: asks our program to end (SIGTERM), and makes sure it has.
end_program() {
  kill "$program" 2>/dev/null || true
  wait_for 5 not_process "$program" "$program_start" || kill -KILL "$program" 2>/dev/null || true
}

# our_window: the X window of our program's dialog on $DISPLAY, once it shows
# (Wine gives each window the Unix pid of its process as _NET_WM_PID).
our_window() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"GDIPlus" && $3 == "Lintrove\":" {print $1}'); do
    if xprop -id "$id" _NET_WM_PID 2>/dev/null | grep -qx "_NET_WM_PID(CARDINAL) = $program" &&
      xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# window_shown: whether our program's window shows (sets $window); ends the
# run, naming the log, when the program has ended instead.
window_shown() {
  if our_window >"$state/window"; then
    read -r window <"$state/window"
    return 0
  fi
  if is_process "$program" "$program_start"; then return 1; fi
  local status=0 pid start
  wait "$program" || status=$?
  if [ -n "$session" ]; then
    read -r pid start 2>/dev/null <"$session/wine/xvfb.pid" || true
    if ! is_process "${pid:-}" "${start:-}"; then
      echo "Xvfb ($DISPLAY) ended before the program: $(tr '\n' ' ' <"$session/wine/xvfb.log")" >>"$log"
    fi
  fi
  tail -n 15 "$log" >&2
  fail "GdipLintrove ended (exit code $status) before its window showed on display $DISPLAY;" \
    "Wine's output (the end of it above): $log"
}

# start_program TEXT: starts GdipLintrove from its install folder, says TEXT
# once the program is recorded as this run's (so that an interrupt from then on
# finds it to end), and waits for its window; sets $window. Fails, naming the
# log, when it ends or shows nothing.
start_program() {
  (cd "$dist" && exec "$loader" GdipLintrove.exe) </dev/null >>"$log" 2>&1 &
  program=$!
  program_start=$(proc_start "$program")
  say "$1"
  wait_for "$window_deadline" window_shown ||
    fail "GdipLintrove showed no window on display $DISPLAY within $window_deadline s;" \
      "Wine's output: $log"
}

# shot_painted: a picture of the dialog in $state/shot.png; whether the dialog
# is painted whole: its palette's 144 swatches on screen (as many colours at
# least, the pure red, green and blue of the table's last column among them:
# a dialog still grey has that many in its caption's smoothed letters alone),
# and the picture alike to the one before. The picture is the screen's, cut to
# the window: what X holds for the window itself is not what shows when Wine
# 10 shows the program stretched to a scale (grey, there). The tools' answers
# go through files rather than $(...), which keeps these waits, where an
# interrupt is most likely to come, free of command substitutions.
previous=
colours=0
shot_painted() {
  local geometry current=
  colours=0
  xwininfo -display "$DISPLAY" -id "$window" 2>>"$log" | awk '/Absolute upper-left X:/ {x = $NF}
    /Absolute upper-left Y:/ {y = $NF} /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF}
    END {if (w > 0 && h > 0) printf "%dx%d+%d+%d\n", w, h, x, y}' >"$state/geometry" || true
  read -r geometry <"$state/geometry" || return 1
  import -display "$DISPLAY" -window root -crop "$geometry" +repage -depth 8 "$state/shot.png" 2>>"$log" || true
  md5sum <"$state/shot.png" >"$state/md5" 2>/dev/null || true
  read -r current <"$state/md5" || true
  # One line per colour, after a heading.
  convert "$state/shot.png" -unique-colors txt:- >"$state/unique" 2>/dev/null || true
  local unique=()
  mapfile -t unique <"$state/unique"
  colours=$((${#unique[@]} > 0 ? ${#unique[@]} - 1 : 0))
  if [ "$colours" -ge 144 ] && [ "$current" = "$previous" ] && grep -q '#FF0000' "$state/unique" &&
    grep -q '#00FF00' "$state/unique" && grep -q '#0000FF' "$state/unique"; then
    return 0
  fi
  previous=$current
  return 1
}

"$root/tools/install-deps.sh" run
. "$root/tools/lib/build-trees.sh"

if [ -n "${DISPLAY:-}" ]; then
  if ! why=$(timeout 10 xwininfo -root 2>&1 >/dev/null); then
    fail "cannot open the X display \"$DISPLAY\" (DISPLAY): ${why:-no answer within 10 s}." \
      "To run without a display, on a private Xvfb that saves a screenshot: env -u DISPLAY $0"
  fi
fi

configure "$arch" -DLINTROVE_TESTS=IF_FOUND
build_tree "$arch" GdipLintrove cursors
# Wine's loader for the tree's programs, as its configure found it.
loader=$(tree_loader "$arch")
cmake --install "$tree" --prefix "$dist" >/dev/null

mkdir -p "$build/logs"
log="$build/logs/run-$arch-$(date +%Y%m%d-%H%M%S)-$$.log"
: >"$log"
. "$root/tools/lib/wine-env.sh"

if [ -n "${DISPLAY:-}" ]; then
  wine_env "$display_prefix" errors
  "$root/tools/wine-prefix.sh" "$WINEPREFIX" "$log" "$dpi"
  start_program "starting GdipLintrove on display $DISPLAY (Wine's output: $log)"
  say "GdipLintrove is open on display $DISPLAY; closing its window ends it and this command"
  status=0
  wait "$program" || status=$?
  program=
  if [ "$status" -ne 0 ]; then
    fail "GdipLintrove ended with exit code $status; Wine's output: $log"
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
say "starting the Wine session of runs without a display, or waiting for the run that has it" \
  "(log: $headless/wine/wineboot.log)"
LINTROVE_SESSION_OWNER=$$ LINTROVE_DISPLAYS=1 run_step "$root/tools/wine-session.sh" start "$headless"
session=$headless
. "$headless/wine/session.env"
export WINEDEBUG=fixme-all  # Wine's error messages kept in the run's log
start_program "starting GdipLintrove on a private Xvfb ($DISPLAY; Wine's output: $log)"

# The screenshot waits for the dialog to be painted whole.
if ! wait_for 30 shot_painted; then
  mv -f "$state/shot.png" "$shot" 2>/dev/null || true
  fail "the dialog did not finish painting within 30 s ($colours colours on screen);" \
    "last picture: $shot; Wine's output: $log"
fi
mv -f "$state/shot.png" "$shot"
echo "No X display: GdipLintrove ran on a private Xvfb; screenshot saved to $shot"
keep_log=0
