# Sourced by the project's commands: the one way they start an X server of
# their own, so that the user's display is never touched. Expects
# tools/lib/command.sh (wait_for, proc_start, is_process) and $command.

# The screen of the commands' Xvfb: room for the dialog and a message box
# beside it.
xvfb_screen=1280x1024x24

# start_xvfb DIR [SCREEN]: starts an Xvfb on a display it picks itself (one no
# other server has), with the screen SCREEN (WIDTHxHEIGHTxDEPTH; default
# $xvfb_screen), and exports DISPLAY. It runs in a session of its own, so
# that a Ctrl-C reaches it only through whoever ends it, after the programs on
# it. Its output goes to DIR/xvfb.log, its display number to DIR/display, and
# "PID START" to DIR/xvfb.pid (end it with is_process on that pair). Fails,
# saying why and naming the log, when it names no display within 30 s.
start_xvfb() {
  local dir=$1 screen=${2:-$xvfb_screen} pid start
  : >"$dir/display"
  setsid Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -noreset \
    5>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
  pid=$!
  start=$(proc_start "$pid")
  echo "$pid $start" >"$dir/xvfb.pid"
  if ! wait_for 30 xvfb_named_display "$dir" "$pid" "$start"; then
    echo "$command: Xvfb named no display within 30 s (log: $dir/xvfb.log): $(tr '\n' ' ' <"$dir/xvfb.log")" >&2
    exit 1
  fi
  export DISPLAY=":$(tr -dc '0-9' <"$dir/display")"
}

# xvfb_named_display DIR PID START: whether the Xvfb has written its display
# number; ends the command when it has ended instead.
xvfb_named_display() {
  if grep -q '[0-9]' "$1/display"; then return 0; fi
  if not_process "$2" "$3"; then
    echo "$command: Xvfb could not start (log: $1/xvfb.log): $(tr '\n' ' ' <"$1/xvfb.log")" >&2
    exit 1
  fi
  return 1
}
