#!/usr/bin/env bash
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
command=run
. "$root/tools/lib/command.sh"
usage="usage: tools/run.sh [--64]

Builds GdipLintrove.exe and starts it under Wine from its install folder
(BUILD/dist, or BUILD/dist-win64 for --64), where its Cursors folder lies below
the working directory. Installs first what building and running need.

With an X display the program runs there until its window is closed, and the
command ends with the program's exit code. Without one (DISPLAY unset or
empty) it runs on a private Xvfb: the command saves a screenshot of the dialog
to BUILD/GdipLintrove-screenshot.png (BUILD/GdipLintrove-win64-screenshot.png
for --64), says so, and ends the program.

  --64        the 64-bit program (PE32+, under wine64)
  -h, --help  this text

Environment:
  DISPLAY         the X display to run on
$build_help

Runs on a display use the Wine prefix BUILD/wine-run-prefix; runs without one
use BUILD/wine-run-headless-prefix, one at a time per build folder (a second
waits, saying so). Each run ends only the processes it started. Wine's output
goes to a log of the run's own in BUILD/logs/, named when the program starts
and kept when the run fails."

arch=win32
while [ $# -gt 0 ]; do
  case $1 in
    --64) arch=win64 ;;
    -h | --help) usage_help ;;
    -*) usage_error "unknown option: $1" ;;
    *) usage_error "unexpected argument: $1" ;;
  esac
  shift
done

build=$(build_folder "$root")
tree="$build/$arch"
if [ "$arch" = win64 ]; then
  dist="$build/dist-win64"
  shot="$build/GdipLintrove-win64-screenshot.png"
else
  dist="$build/dist"
  shot="$build/GdipLintrove-screenshot.png"
fi
window_deadline=120  # seconds for the dialog to show, on a busy machine too

# What this run started, ended by cleanup whatever way the run ends.
program=
program_start=
xvfb=
xvfb_start=
xvfb_record=
state=
log=
keep_log=1
cleanup() {
  if is_process "$program" "$program_start"; then
    end_program
    say "ended GdipLintrove (pid $program)"
  fi
  if [ -n "$xvfb" ]; then
    # The headless prefix is ours alone while we hold its lock: its wineserver
    # is the one we started, and whatever still runs in it (Wine's services)
    # was started by our program. Xvfb goes after them.
    "$wineserver" -k 2>/dev/null || true
    timeout 30 "$wineserver" -w 2>/dev/null || true
    if is_process "$xvfb" "$xvfb_start"; then
      kill "$xvfb" 2>/dev/null || true
      wait "$xvfb" 2>/dev/null || true
    fi
    rm -f "$xvfb_record"
  fi
  if [ -n "$state" ]; then rm -rf "$state"; fi
  if [ -n "$log" ] && [ "$keep_log" = 0 ]; then rm -f "$log"; fi
}
handle_interrupts

fail() {
  say "$*"
  exit 1
}

# end_program: asks our program to end (SIGTERM), and makes sure it has.
end_program() {
  local _
  kill "$program" 2>/dev/null || true
  for _ in $(seq 50); do
    is_process "$program" "$program_start" || return 0
    sleep 0.1
  done
  kill -KILL "$program" 2>/dev/null || true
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

# start_program: starts GdipLintrove from its install folder and waits for its
# window; sets $window. Fails, naming the log, when it ends or shows nothing.
start_program() {
  (if [ -n "${lock:-}" ]; then exec {lock}>&-; fi; cd "$dist" && exec "$loader" GdipLintrove.exe) </dev/null >>"$log" 2>&1 &
  program=$!
  program_start=$(proc_start "$program")
  local deadline=$((SECONDS + window_deadline)) status=0
  until window=$(our_window); do
    if ! is_process "$program" "$program_start"; then
      wait "$program" || status=$?
      if [ -n "$xvfb" ] && ! is_process "$xvfb" "$xvfb_start"; then
        echo "Xvfb ($DISPLAY) ended before the program: $(tr '\n' ' ' <"$state/xvfb.log")" >>"$log"
      fi
      tail -n 15 "$log" >&2
      fail "GdipLintrove ended (exit code $status) before its window showed on display $DISPLAY;" \
        "Wine's output (the end of it above): $log"
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "GdipLintrove showed no window on display $DISPLAY within $window_deadline s;" \
        "Wine's output: $log"
    fi
    sleep 0.1
  done
}

"$root/tools/install-deps.sh" run
. "$root/tools/lib/build-trees.sh"

if [ -n "${DISPLAY:-}" ]; then
  if ! why=$(timeout 10 xwininfo -root 2>&1 >/dev/null); then
    fail "cannot open the X display \"$DISPLAY\" (DISPLAY): ${why:-no answer within 10 s}." \
      "To run without a display, on a private Xvfb that saves a screenshot: env -u DISPLAY $0"
  fi
fi

configure "$arch"
build_tree "$arch" GdipLintrove cursors
# Wine's loader for the tree's programs, as its configure found it.
loader=$(tree_loader "$arch")
cmake --install "$tree" --prefix "$dist" >/dev/null

mkdir -p "$build/logs"
log="$build/logs/run-$arch-$(date +%Y%m%d-%H%M%S)-$$.log"
: >"$log"
. "$root/tools/lib/wine-env.sh"

if [ -n "${DISPLAY:-}" ]; then
  wine_env "$build/wine-run-prefix" errors
  "$root/tools/wine-prefix.sh" "$WINEPREFIX" "$log"
  say "starting GdipLintrove on display $DISPLAY (Wine's output: $log)"
  start_program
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

# No display: an Xvfb of our own, in a prefix of our own, one run at a time.
wine_env "$build/wine-run-headless-prefix" errors
exec {lock}>"$build/wine-run-headless.lock"
if ! flock -n "$lock"; then
  say "another run without a display is using $WINEPREFIX; waiting for it to end"
  flock -w 900 "$lock" || fail "the other run without a display kept $WINEPREFIX for 15 minutes"
fi
# What a run killed outright (SIGKILL) may have left running in the prefix.
# Nothing started from here on holds the lock ({lock}>&-), so that what such a
# run leaves behind cannot keep the next one waiting.
"$wineserver" -k {lock}>&- 2>/dev/null || true
xvfb_record="$build/wine-run-headless.xvfb"
read -r left_pid left_start 2>/dev/null <"$xvfb_record" || true
if is_process "${left_pid:-}" "${left_start:-}"; then
  say "ending the Xvfb (pid $left_pid) that an earlier run, killed, left behind"
  kill "$left_pid" 2>/dev/null || true
fi
state=$(mktemp -d)
# In a session of its own, so that a Ctrl-C ends it only through our cleanup,
# after the program, and never under the program's feet.
setsid Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$state/display" </dev/null >"$state/xvfb.log" 2>&1 {lock}>&- &
xvfb=$!
xvfb_start=$(proc_start "$xvfb")
echo "$xvfb $xvfb_start" >"$xvfb_record"
deadline=$((SECONDS + 30))
until grep -q '[0-9]' "$state/display"; do
  if ! is_process "$xvfb" "$xvfb_start"; then
    fail "Xvfb could not start: $(tr '\n' ' ' <"$state/xvfb.log")"
  fi
  if [ "$SECONDS" -ge "$deadline" ]; then fail "Xvfb named no display within 30 s"; fi
  sleep 0.1
done
export DISPLAY=":$(tr -dc '0-9' <"$state/display")"

# The prefix is made (or brought up to date) first, on its own: the program's
# first start would otherwise wait for it, for as long as that takes on a busy
# machine.
"$root/tools/wine-prefix.sh" "$WINEPREFIX" "$log" {lock}>&-
# A server of our own for the run, which does not end while the program starts
# (a program that meets a server as it ends can fail to show its window).
"$wineserver" -p </dev/null >>"$log" 2>&1 {lock}>&-
say "starting GdipLintrove on a private Xvfb ($DISPLAY; Wine's output: $log)"
start_program

# The screenshot waits for the dialog to be painted whole: its palette's 144
# swatches on screen, and two pictures in a row alike.
previous=
deadline=$((SECONDS + 30))
while :; do
  import -display "$DISPLAY" -window "$window" -depth 8 "$state/shot.png" 2>>"$log" || true
  current=$(md5sum <"$state/shot.png" 2>/dev/null || true)
  colours=$(identify -format %k "$state/shot.png" 2>/dev/null || echo 0)
  if [ "$colours" -ge 144 ] && [ "$current" = "$previous" ]; then break; fi
  if [ "$SECONDS" -ge "$deadline" ]; then
    mv -f "$state/shot.png" "$shot" 2>/dev/null || true
    fail "the dialog did not finish painting within 30 s ($colours colours on screen);" \
      "last picture: $shot; Wine's output: $log"
  fi
  previous=$current
  sleep 0.2
done
mv -f "$state/shot.png" "$shot"
echo "No X display: GdipLintrove ran on a private Xvfb; screenshot saved to $shot"
keep_log=0
