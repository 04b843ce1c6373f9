#!/usr/bin/env bash
# Starts and stops the Wine sessions of a build tree, called by ctest's fixture
# tests (wine_session_start, wine_session_stop) and by the commands that run
# the program. Each session has an Xvfb of its own (the user's display is
# never touched), a prefix and a persistent wineserver, so that programs
# started back to back find it running (tools/lib/wine-sessions.sh says where
# each lives). A build tree has:
#  - its first (default) session, BUILD/wine at 96 DPI, in the tree's prefix,
#    made once and kept up to date by wine-prefix.sh;
#  - the pool of further 96-DPI displays that the display tests share, one per
#    two cores (tools/lib/wine-sessions.sh), in BUILD/wine/sessions/poolN/,
#    each in a copy of the first prefix made afresh at every start (large
#    files hard-linked, the registry and the small files copied), so no
#    wineboot runs for it;
#  - scale120 and scale144, in copies of the first prefix made afresh at every
#    start and brought to 120 and 144 DPI by wine-prefix.sh, and scale120_2 in
#    a copy of scale120's, in BUILD/wine/sessions/NAME/, which a test names
#    with LINTROVE_SESSION=NAME.
# A folder that a command made for a session of its own has its first one
# only. They start and stop together. A start writes BUILD/wine/displays.json,
# CTest's resource spec file that lists the 96-DPI displays; a stop removes it.
#
# The sessions belong to the run that started them (the caller's process, or
# $LINTROVE_SESSION_OWNER): while that run lives, no other start or stop
# touches them, and a start by that same run finds them up and leaves them be.
# A start (or a wait) then waits until that run has ended, saying once whose
# the sessions are, for at most $LINTROVE_SESSION_WAIT seconds (default 1800),
# and then fails; a stop fails at once. Sessions whose run is gone are ended
# by the next start. Only processes proven to be the sessions' own (pid and
# start time recorded) are ended.
set -euo pipefail

tools=$(cd "$(dirname "$0")" && pwd)
command=wine-session
usage="usage: tools/wine-session.sh start|stop|wait BUILD_DIR
Starts or stops the Wine sessions (Xvfb, prefix, wineserver each) of a cross
build tree, or waits until no other run that is still going owns them.
BUILD_DIR is a configured build tree (with its CMakeCache.txt): its sessions
are BUILD_DIR/wine at 96 DPI, the pool of further 96-DPI displays in
BUILD_DIR/wine/sessions/poolN, and BUILD_DIR/wine/sessions/scale120 and
scale144 at 120 and 144 DPI; a start writes BUILD_DIR/wine/displays.json, the
resource spec file for ctest --resource-spec-file. Or it is a folder that a
command made for a session of its own (with its wine/ folder already there):
its one session lives in BUILD_DIR/wine/, at the DPI that BUILD_DIR/wine/dpi
names (96 without it).
Environment: LINTROVE_SESSION_OWNER (the pid of the run the sessions belong to;
default: the caller), LINTROVE_SESSION_WAIT (how many seconds a start or a wait
waits for another run's sessions to end; default 1800), LINTROVE_DISPLAYS (how
many 96-DPI displays a build tree has; default: one per two cores, at least 2,
at most 8)."
. "$tools/lib/command.sh"
. "$tools/lib/wine-env.sh"
. "$tools/lib/wine-sessions.sh"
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
if ! display_pool_size >/dev/null 2>&1; then
  usage_error "LINTROVE_DISPLAYS takes a number of displays of 1 or more, not '${LINTROVE_DISPLAYS:-}'"
fi
build=$(cd "$2" && pwd)
state="$build/wine"

# The sessions besides the pool, each a name and the display scale (LogPixels)
# of its prefix, set by wine-prefix.sh: the first, "default", in BUILD/wine,
# the others in BUILD/wine/sessions/NAME/. A folder made for a command's
# session has the first one only, at the scale that its wine/dpi names (96
# without it), and no pool.
if [ -f "$build/CMakeCache.txt" ]; then
  default_dpi=96
  # The random sessions at 120 DPI run in a copy of scale120, beside the
  # checks of the screen there.
  scale_sessions=("scale120 120 scale120_2" "scale144 144")
  tree_has_pool=1
else
  default_dpi=$(cat "$state/dpi" 2>/dev/null || echo 96)
  scale_sessions=()
  tree_has_pool=
fi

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

# check_not_in_use: when the sessions belong to another run that is still
# alive, a stop fails, and a start or wait says so (once) and exits $in_use
# for the loop above to try again.
check_not_in_use() {
  local pid start whose
  read -r pid start <<<"$(read_pair "$state/owner")"
  if [ -n "${pid:-}" ] && [ "$pid" != "$owner" ] && is_process "$pid" "${start:-}"; then
    whose="the Wine sessions of $build belong to another run that is still going (pid $pid: $(tr '\0' ' ' \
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

# session_folders: the folders of every session of the tree that has a record,
# the default one first.
session_folders() {
  local folder
  echo "$state"
  for folder in "$state"/sessions/*/; do
    if [ -d "$folder" ]; then echo "${folder%/}"; fi
  done
}

# stop_one FOLDER: ends the session of that folder (its wineserver, then its
# Xvfb) and removes its record.
stop_one() {
  local folder=$1 pid start
  if [ -d "$folder/prefix" ] && find_wineserver 2>/dev/null; then WINEPREFIX="$folder/prefix" "$wineserver" -k >/dev/null 2>&1 || true; fi
  read -r pid start <<<"$(read_pair "$folder/xvfb.pid")"
  if is_process "${pid:-}" "${start:-}"; then
    kill "$pid" 2>/dev/null || true
    wait_for 5 not_process "$pid" "$start" ||
      echo "wine-session: waited 5 s for the Xvfb (pid $pid) of $folder to end after SIGTERM, in vain" >&2
  fi
  rm -f "$folder/xvfb.pid" "$folder/session.env" "$folder/display"
}

# stop_session: every session of the tree ended, side by side.
stop_session() {
  local folder stops=() pid
  rm -f "$state/displays.json"
  while read -r folder; do
    stop_one "$folder" &
    stops+=("$!")
  done < <(session_folders)
  for pid in "${stops[@]}"; do wait "$pid" || true; done
  rm -f "$state/owner"
}

# screen_for DPI: the Xvfb screen of a session at DPI. Above 96 DPI the dialog
# is larger (1050 x 659 pixels at 144 DPI), and Wine 10 shows it stretched by
# the scale once more (some 1580 x 990 at 144 DPI, 2810 x 1730 at 192): a
# screen that holds it whole, and tall enough that the "Check GDI+" box, which
# opens in the screen's middle, stays clear of it, as at 96 DPI.
screen_for() {
  case $1 in
    120 | 144) echo 2048x2048x24 ;;
    192) echo 3072x3584x24 ;;
    *) echo "$xvfb_screen" ;;
  esac
}

# make_ready DIR DPI: an Xvfb for the session in DIR, on a screen that fits
# the dialog at DPI, and its prefix made ready at DPI; no server runs in it
# afterwards.
make_ready() {
  local dir=$1 dpi=$2
  mkdir -p "$dir"
  start_xvfb "$dir" "$(screen_for "$dpi")"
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
}

# start_one "NAME DPI [COPY...]": the session NAME, its prefix (a copy of the
# first) brought to DPI by wine-prefix.sh, and the sessions COPY in copies of
# that prefix, each ready with its server.
start_one() {
  local name dpi copies dir copy
  read -r name dpi copies <<<"$1"
  dir=$(session_folder "$build" "$name")
  make_ready "$dir" "$dpi" || return 1
  for copy in $copies; do copy_session_prefix "$dir/prefix" "$copy" || return 1; done
  for copy in $copies; do start_pool_member "$copy" "$(screen_for "$dpi")" || return 1; done
  start_server "$dir"
}

# start_server FOLDER: the session's wineserver in $WINEPREFIX and Wine's own
# services, then FOLDER/session.env, which the tests read.
start_server() {
  local folder=$1 name
  setsid "$wineserver" -p </dev/null >"$folder/wineserver.log" 2>&1 ||
    { echo "wine-session: the wineserver of $WINEPREFIX did not start (log: $folder/wineserver.log)" >&2; return 1; }
  # Wine's own services start with the first program and inherit its output:
  # start them here, on the log, so that no test's output pipe stays open.
  wine cmd /c exit 0 </dev/null >>"$folder/wineserver.log" 2>&1 ||
    { echo "wine-session: no program ran in $WINEPREFIX (log: $folder/wineserver.log)" >&2; return 1; }
  for name in WINEPREFIX WINEDEBUG WINEDLLOVERRIDES DISPLAY; do
    printf 'export %s=%q\n' "$name" "${!name}"
  done >"$folder/session.env"
}

# copy_prefix FROM TO: TO made afresh as a copy of the prefix FROM, in which no
# server runs. Wine never rewrites its large files (the DLLs and programs of
# windows\system32) in place, so they are hard links; it does rewrite a
# registry file in place when the file has more than one link, so the
# registry, like every small file, is a copy. The record of FROM's server
# folder (wineserver) is not taken along.
copy_prefix() {
  local from=$1 to=$2
  rm -rf "$to" "$to.new" &&
    cp -al "$from" "$to.new" &&
    rm -f "$to.new/wineserver" &&
    find "$to.new" -type f \( -size -64k -o -name '*.reg' \) -exec sh -c \
      'for file; do cp -p "$file" "$file.copy" && mv -f "$file.copy" "$file" || exit 1; done' sh {} + &&
    mv "$to.new" "$to" ||
    { echo "wine-session: could not copy the Wine prefix $from to $to" >&2; return 1; }
}

# start_pool_member NAME [SCREEN]: the session NAME, its prefix copied
# already, on an Xvfb of its own (of the screen SCREEN), in a process of its
# own; what it says goes to its start.log.
start_pool_member() {
  local folder
  folder=$(session_folder "$build" "$1")
  (
    wine_env "$folder/prefix" &&
      start_xvfb "$folder" "${2:-$xvfb_screen}" &&
      start_server "$folder"
  ) >>"$folder/start.log" 2>&1
}

# side_by_side FUNCTION NAME...: FUNCTION NAME for each NAME, each in a process
# of its own; fails, showing the end of each failed one's start.log, when one
# did.
side_by_side() {
  local function=$1 name members=() failed=() member
  shift
  for name in "$@"; do
    "$function" "$name" &
    members+=("$name:$!")
  done
  for member in "${members[@]}"; do
    wait "${member#*:}" || failed+=("${member%%:*}")
  done
  for name in "${failed[@]}"; do
    echo "wine-session: the session $name of $build did not start:" >&2
    tail -n 20 "$(session_folder "$build" "$name")/start.log" >&2
  done
  [ "${#failed[@]}" -eq 0 ]
}

# copy_session_prefix PREFIX NAME: the prefix of the session NAME copied from
# PREFIX, in which no server runs; what it says goes to its start.log.
copy_session_prefix() {
  local folder
  folder=$(session_folder "$build" "$2")
  mkdir -p "$folder"
  copy_prefix "$1" "$folder/prefix" >"$folder/start.log" 2>&1
}

# copy_pool_prefix NAME: the prefix of the pool's session NAME copied from the
# first.
copy_pool_prefix() {
  copy_session_prefix "$state/prefix" "$1"
}

# sessions_up: whether every session that the last start recorded still runs.
sessions_up() {
  local folder pid start
  [ -f "$state/displays.json" ] || return 1
  while read -r folder; do
    [ -f "$folder/session.env" ] || continue
    read -r pid start <<<"$(read_pair "$folder/xvfb.pid")"
    is_process "${pid:-}" "${start:-}" || return 1
  done < <(session_folders)
}

start_session() {
  mkdir -p "$state"
  check_not_in_use
  local pid start
  read -r pid start <<<"$(read_pair "$state/owner")"
  # This run started them already (the test command does, before ctest).
  if [ "${pid:-}" = "$owner" ] && sessions_up; then return 0; fi
  stop_session  # what an interrupted run left behind

  local names=(default)
  if [ -n "$tree_has_pool" ]; then mapfile -t names < <(display_pool "$(display_pool_size)"); fi
  echo "$owner $(proc_start "$owner")" >"$state/owner"
  started=1
  make_ready "$state" "$default_dpi"
  # Every other prefix is a copy of the first, made while no server runs in
  # it, whose registry would otherwise be written while it is copied: no
  # wineboot but the first's. The scale sessions then bring their copies to
  # their scale, one after the other beside the rest; the pool's sessions
  # start side by side, each in a process of its own, while the default
  # session's server starts here.
  rm -rf "$state/sessions"/pool*
  side_by_side copy_pool_prefix "${names[@]:1}" || exit 1
  local scales=0 scale
  if [ "${#scale_sessions[@]}" -gt 0 ]; then
    for scale in "${scale_sessions[@]}"; do copy_session_prefix "$state/prefix" "${scale%% *}" || exit 1; done
    for_each start_one "${scale_sessions[@]}" &
    scales=$!
  fi
  local pool=0
  side_by_side start_pool_member "${names[@]:1}" &
  pool=$!
  start_server "$state"
  wait "$pool" || exit 1
  if [ "$scales" != 0 ]; then wait "$scales" || exit 1; fi
  display_spec "${names[@]}" >"$state/displays.json"
  started=
}

# for_each FUNCTION ARG...: FUNCTION ARG for each ARG in turn, stopping at the
# first that fails.
for_each() {
  local function=$1 argument
  shift
  for argument in "$@"; do "$function" "$argument" || return 1; done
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
