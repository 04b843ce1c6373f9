#!/usr/bin/env bash
# Starts and stops a Wine session, called by ctest's fixture tests
# (wine_session_start, wine_session_stop) and by the commands that run the
# program. The Wine session the Windows tests of one build tree run in (or a
# command's own, in a folder made for it): an Xvfb of its own (the user's
# display is never touched), the tree's prefix, made once and kept up to date
# by wine-prefix.sh, and a persistent wineserver, so that programs started
# back to back find it running. A build tree has further sessions beside its
# first one (BUILD/wine, at 96 DPI): scale120 and scale144, with prefixes at
# 120 and 144 DPI, in BUILD/wine/sessions/NAME/, which a test names with
# LINTROVE_SESSION=NAME. They start and stop together.
#
# A session belongs to the run that started it (the caller's process, or
# $LINTROVE_SESSION_OWNER): while that run lives, no other start or stop
# touches it. A start (or a wait) then waits until that run has ended, saying
# once whose the session is, for at most $LINTROVE_SESSION_WAIT seconds
# (default 1800), and then fails; a stop fails at once. A session whose run is
# gone is ended by the next start. Only processes proven to be the session's
# own (pid and start time recorded) are ended.
set -euo pipefail

tools=$(cd "$(dirname "$0")" && pwd)
command=wine-session
usage="usage: tools/wine-session.sh start|stop|wait BUILD_DIR
Starts or stops the Wine sessions (Xvfb, prefix, wineserver each) of a cross
build tree, or waits until no other run that is still going owns them.
BUILD_DIR is a configured build tree (with its CMakeCache.txt): its sessions
are BUILD_DIR/wine at 96 DPI and BUILD_DIR/wine/sessions/scale120 and scale144
at 120 and 144 DPI. Or it is a folder that a command made for a session of its
own (with its wine/ folder already there): its one session lives in
BUILD_DIR/wine/, at the DPI that BUILD_DIR/wine/dpi names (96 without it).
Environment: LINTROVE_SESSION_OWNER (the pid of the run the session belongs to;
default: the caller), LINTROVE_SESSION_WAIT (how many seconds a start or a wait
waits for another run's session to end; default 1800)."
. "$tools/lib/command.sh"
. "$tools/lib/wine-env.sh"
. "$tools/lib/xvfb.sh"

case ${1:-} in
  -h | --help) usage_help ;;
  start | stop | wait) ;;
  "") usage_error "expected start, stop or wait" ;;
  *) usage_error "expected start, stop or wait, not '$1'" ;;
esac
if [ $# -ne 2 ]; then usage_error "expected start|stop|wait BUILD_DIR"; fi
action=$1
if [ ! -f "$2/CMakeCache.txt" ] && [ ! -d "$2/wine" ]; then
  usage_error "'$2' is neither a build tree (no CMakeCache.txt) nor a folder made for a session (no wine/ in it)"
fi
build=$(cd "$2" && pwd)
state="$build/wine"

# One start or stop at a time per build tree; the lock is not handed down to
# the servers started here (flock -o), or it would be held as long as they run.
# A start may make the tree's Wine prefix first (tools/wine-prefix.sh waits up
# to 10 minutes for another run's and then up to 10 minutes for wineboot), so
# the wait for the lock ends after 25 minutes (exit 76). A start or wait that
# finds the session another live run's (exit 75) lets go of the lock, so that
# the owner can stop it, and tries again a little later.
in_use=75
if [ "${LINTROVE_SESSION_LOCKED:-}" != 1 ]; then
  owner=${LINTROVE_SESSION_OWNER:-$PPID}
  limit=${LINTROVE_SESSION_WAIT:-1800}
  case $limit in '' | *[!0-9]*) usage_error "LINTROVE_SESSION_WAIT takes whole seconds, not '$limit'" ;; esac
  deadline=$((SECONDS + limit))
  said=
  while :; do
    status=0
    LINTROVE_SESSION_OWNER=$owner LINTROVE_SESSION_LOCKED=1 LINTROVE_SESSION_SAID=$said \
      flock -o -w 1500 -E 76 "$build/wine.lock" "$0" "$action" "$build" || status=$?
    if [ "$status" -eq 76 ]; then
      echo "wine-session: waited 25 minutes for the lock of the Wine session of $build ($build/wine.lock)," \
        "which another start or stop held, in vain" >&2
      exit 1
    fi
    if [ "$status" -ne "$in_use" ]; then exit "$status"; fi
    said=1
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "wine-session: the Wine session of $build still belongs to another run after $limit s;" \
        "giving up (LINTROVE_SESSION_WAIT sets how long to wait)" >&2
      exit 1
    fi
    sleep 2
  done
fi
owner=$LINTROVE_SESSION_OWNER

# read_pair FILE: "PID START" of a process the session recorded.
read_pair() {
  cat "$1" 2>/dev/null || true
}

# check_not_in_use: when the session belongs to another run that is still
# alive, a stop fails, and a start or wait says so (once) and exits $in_use
# for the loop above to try again.
check_not_in_use() {
  local pid start whose
  read -r pid start <<<"$(read_pair "$state/owner")"
  if [ -n "${pid:-}" ] && [ "$pid" != "$owner" ] && is_process "$pid" "${start:-}"; then
    whose="the Wine session of $build belongs to another run that is still going (pid $pid: $(tr '\0' ' ' \
      <"/proc/$pid/cmdline" | cut -c1-120))"
    if [ "$action" = stop ]; then
      echo "wine-session: $whose; wait for it to end, or give this run a build folder of its own" \
        "(LINTROVE_BUILD)" >&2
      exit 1
    fi
    if [ -z "${LINTROVE_SESSION_SAID:-}" ]; then
      echo "wine-session: $whose; waiting for it to end (at most ${LINTROVE_SESSION_WAIT:-1800} s;" \
        "a build folder of its own, LINTROVE_BUILD, would not wait)" >&2
    fi
    exit "$in_use"
  fi
}

# The sessions of a build tree, each a name and the display scale (LogPixels)
# of its prefix: the first, "default", in BUILD/wine, the others in
# BUILD/wine/sessions/NAME/. Each has an Xvfb, a prefix and a wineserver of its
# own. A folder made for a command's session has the first one only, at the
# scale that its wine/dpi names (96 without it).
if [ -f "$build/CMakeCache.txt" ]; then
  sessions=("default 96" "scale120 120" "scale144 144")
else
  sessions=("default $(cat "$state/dpi" 2>/dev/null || echo 96)")
fi

# session_dir NAME: where a session keeps its prefix, logs and session.env.
session_dir() {
  if [ "$1" = default ]; then echo "$state"; else echo "$state/sessions/$1"; fi
}

# stop_one DIR: ends the Xvfb and wineserver of the session in DIR.
stop_one() {
  local dir=$1 pid start
  if [ -d "$dir/prefix" ] && find_wineserver 2>/dev/null; then WINEPREFIX=$dir/prefix "$wineserver" -k >/dev/null 2>&1 || true; fi
  read -r pid start <<<"$(read_pair "$dir/xvfb.pid")"
  if is_process "${pid:-}" "${start:-}"; then
    kill "$pid" 2>/dev/null || true
    wait_for 5 not_process "$pid" "$start" ||
      echo "wine-session: waited 5 s for the session's Xvfb (pid $pid) to end after SIGTERM, in vain" >&2
  fi
  rm -f "$dir/xvfb.pid" "$dir/session.env" "$dir/display"
}

# stop_session: every session of the tree, also one that an older list named.
stop_session() {
  local dir
  for dir in "$state" "$state"/sessions/*/; do
    if [ -d "$dir" ]; then stop_one "${dir%/}"; fi
  done
  rm -f "$state/owner"
}

# start_one DIR DPI: an Xvfb, the prefix made ready at DPI and a persistent
# wineserver for the session in DIR, described in DIR/session.env.
start_one() {
  local dir=$1 dpi=$2 screen=$xvfb_screen
  # Above 96 DPI the dialog reaches further down (659 pixels at 144 DPI): a
  # taller screen keeps the "Check GDI+" box, which opens in the screen's
  # middle, clear of it, as at 96 DPI; at 192 DPI a wider one too.
  case $dpi in
    120 | 144) screen=1280x1536x24 ;;
    192) screen=1920x1536x24 ;;
  esac
  mkdir -p "$dir"
  start_xvfb "$dir" "$screen"
  wine_env "$dir/prefix"

  : >"$dir/wineboot.log"
  "$tools/wine-prefix.sh" "$WINEPREFIX" "$dir/wineboot.log" "$dpi"
  # A server that a build left running in the prefix (a test executable
  # listing its cases, through tools/wine-run.sh) ends a few seconds after its
  # last program; the session's own server can start only then.
  if ! timeout 120 "$wineserver" -w; then
    echo "wine-session: a Wine server of $WINEPREFIX that the session did not start" \
      "is still running after 2 minutes; a build of $build may still be running programs there" >&2
    exit 1
  fi
  setsid "$wineserver" -p </dev/null >"$dir/wineserver.log" 2>&1
  # Wine's own services start with the first program and inherit its output:
  # start them here, on the log, so that no test's output pipe stays open.
  wine cmd /c exit 0 </dev/null >>"$dir/wineserver.log" 2>&1
  local name
  for name in WINEPREFIX WINEDEBUG WINEDLLOVERRIDES DISPLAY; do
    printf 'export %s=%q\n' "$name" "${!name}"
  done >"$dir/session.env"
}

start_session() {
  mkdir -p "$state"
  check_not_in_use
  local left
  for left in "$state/xvfb.pid" "$state"/sessions/*/xvfb.pid; do  # what an interrupted run left behind
    if [ -f "$left" ]; then stop_session; break; fi
  done

  echo "$owner $(proc_start "$owner")" >"$state/owner"
  started=1
  local session name dpi
  for session in "${sessions[@]}"; do
    read -r name dpi <<<"$session"
    start_one "$(session_dir "$name")" "$dpi"
  done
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
  wait) check_not_in_use ;;
esac
