#!/usr/bin/env bash
# The Wine session the Windows tests of one build tree run in: an Xvfb of its
# own (the user's display is never touched), the tree's prefix, made once and
# kept up to date by wine-prefix.sh, and a persistent wineserver, so that
# programs started back to back find it running.
# Usage: wine-session.sh start|stop BUILD_DIR
set -euo pipefail

action=$1
build=$(cd "$2" && pwd)
state="$build/wine"
export WINEPREFIX="$state/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='

stop_session() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" >/dev/null 2>&1 || true
    rm -f "$state/xvfb.pid"
  fi
  rm -f "$state/session.env" "$state/display"
}

wait_for() {  # seconds, then a command that succeeds when ready
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then return 1; fi
    sleep 0.1
  done
}

start_session() {
  mkdir -p "$state"
  stop_session  # whatever an interrupted run left behind

  : >"$state/display"
  setsid Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    5>"$state/display" </dev/null >"$state/xvfb.log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  if ! wait_for 30 grep -q '[0-9]' "$state/display"; then
    echo "wine-session: Xvfb did not start:" >&2
    cat "$state/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(tr -dc '0-9' <"$state/display")"

  : >"$state/wineboot.log"
  "$(dirname "$0")/wine-prefix.sh" "$WINEPREFIX" "$state/wineboot.log" || { stop_session; exit 1; }
  setsid wineserver -p </dev/null >"$state/wineserver.log" 2>&1
  # Wine's own services start with the first program and inherit its output:
  # start them here, on the log, so that no test's output pipe stays open.
  wine cmd /c exit 0 </dev/null >>"$state/wineserver.log" 2>&1
  printf 'export DISPLAY=%s\n' "$DISPLAY" >"$state/session.env"
}

# One start or stop at a time per build tree; the lock is not handed down to
# the servers started here (flock -o), or it would be held as long as they run.
if [ "${LINTROVE_SESSION_LOCKED:-}" != 1 ]; then
  LINTROVE_SESSION_LOCKED=1 exec flock -o "$build/wine.lock" "$0" "$action" "$build"
fi
case "$action" in
  start) start_session ;;
  stop) stop_session ;;
  *) echo "usage: wine-session.sh start|stop BUILD_DIR" >&2; exit 2 ;;
esac
