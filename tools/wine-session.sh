#!/usr/bin/env bash
# The Wine session the Windows tests of one build tree run in: an Xvfb of its
# own (the user's display is never touched), the tree's prefix, made once and
# kept up to date by wine-prefix.sh, and a persistent wineserver, so that
# programs started back to back find it running.
#
# A session belongs to the run that started it (the caller's process, or
# $LINTROVE_SESSION_OWNER): while that run lives, no other start or stop
# touches it, and fails saying whose it is. A session whose run is gone is
# ended by the next start. Only processes proven to be the session's own
# (pid and start time recorded) are ended.
set -euo pipefail

tools=$(cd "$(dirname "$0")" && pwd)
command=wine-session
usage="usage: tools/wine-session.sh start|stop BUILD_DIR
Starts or stops the Wine session (Xvfb, prefix, wineserver) of a cross build tree.
Environment: LINTROVE_SESSION_OWNER (the pid of the run the session belongs to;
default: the caller)."
. "$tools/command.sh"
. "$tools/wine-env.sh"

case ${1:-} in
  -h | --help) usage_help ;;
  start | stop) ;;
  *) usage_error "expected start or stop" ;;
esac
if [ $# -ne 2 ]; then usage_error "expected start|stop BUILD_DIR"; fi
action=$1
build=$(cd "$2" && pwd)
state="$build/wine"
wine_env "$state/prefix"

# One start or stop at a time per build tree; the lock is not handed down to
# the servers started here (flock -o), or it would be held as long as they run.
if [ "${LINTROVE_SESSION_LOCKED:-}" != 1 ]; then
  owner=${LINTROVE_SESSION_OWNER:-$PPID}
  LINTROVE_SESSION_OWNER=$owner LINTROVE_SESSION_LOCKED=1 exec flock -o "$build/wine.lock" "$0" "$action" "$build"
fi
owner=$LINTROVE_SESSION_OWNER

# read_pair FILE: "PID START" of a process the session recorded.
read_pair() {
  cat "$1" 2>/dev/null || true
}

# in_use: fails when the session belongs to another run that is still alive.
check_not_in_use() {
  local pid start
  read -r pid start <<<"$(read_pair "$state/owner")"
  if [ -n "${pid:-}" ] && [ "$pid" != "$owner" ] && is_process "$pid" "${start:-}"; then
    echo "wine-session: the Wine session of $build belongs to another run that is still going" \
      "(pid $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" | cut -c1-120)); wait for it to end," \
      "or give this run a build folder of its own (LINTROVE_BUILD)" >&2
    exit 1
  fi
}

stop_session() {
  local pid start _
  if [ -d "$WINEPREFIX" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  read -r pid start <<<"$(read_pair "$state/xvfb.pid")"
  if is_process "${pid:-}" "${start:-}"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do is_process "$pid" "$start" || break; sleep 0.1; done
  fi
  rm -f "$state/xvfb.pid" "$state/owner" "$state/session.env" "$state/display"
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
  check_not_in_use
  if [ -f "$state/xvfb.pid" ]; then stop_session; fi  # what an interrupted run left behind

  echo "$owner $(proc_start "$owner")" >"$state/owner"
  started=1
  : >"$state/display"
  setsid Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    5>"$state/display" </dev/null >"$state/xvfb.log" 2>&1 &
  echo "$! $(proc_start $!)" >"$state/xvfb.pid"
  if ! wait_for 30 grep -q '[0-9]' "$state/display"; then
    echo "wine-session: Xvfb did not start within 30 s (log: $state/xvfb.log):" >&2
    cat "$state/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$(tr -dc '0-9' <"$state/display")"

  : >"$state/wineboot.log"
  "$tools/wine-prefix.sh" "$WINEPREFIX" "$state/wineboot.log"
  # A server that a build left running in the prefix (a test executable
  # listing its cases, through tools/wine-run.sh) ends a few seconds after its
  # last program; the session's own server can start only then.
  if ! timeout 120 wineserver -w; then
    echo "wine-session: a Wine server of $WINEPREFIX that the session did not start" \
      "is still running after 2 minutes; a build of $build may still be running programs there" >&2
    exit 1
  fi
  setsid wineserver -p </dev/null >"$state/wineserver.log" 2>&1
  # Wine's own services start with the first program and inherit its output:
  # start them here, on the log, so that no test's output pipe stays open.
  wine cmd /c exit 0 </dev/null >>"$state/wineserver.log" 2>&1
  local name
  for name in WINEPREFIX WINEDEBUG WINEDLLOVERRIDES DISPLAY; do
    printf 'export %s=%q\n' "$name" "${!name}"
  done >"$state/session.env"
  started=
}

# A start that does not finish, failed or interrupted, ends what it started.
started=
cleanup() {
  if [ -n "$started" ]; then stop_session; fi
}
handle_interrupts
case "$action" in
  start) start_session ;;
  stop) check_not_in_use; stop_session ;;
esac
