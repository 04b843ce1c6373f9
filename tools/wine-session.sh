#!/usr/bin/env bash
# Starts and stops the Wine sessions of a build tree (each an Xvfb of its own,
# a prefix and a persistent wineserver, so that programs started back to back
# find it running, and the user's display is never touched), for ctest's
# fixture tests (wine_session_start, wine_session_stop) and the commands that
# run the program. What the sessions are, where each lives and who owns them:
# docs/testing.md, "How the Windows tests share the displays".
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

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../tools/lib/lintrove.sh" wine-session
root=$(lt_root)
lt_usage "usage: tools/wine-session.sh start|stop|wait [--fixture] BUILD_DIR
Starts or stops the Wine sessions (Xvfb, prefix, wineserver each) of a cross
build tree, or waits until no other run that is still going owns them.
BUILD_DIR is a configured build tree (with its CMakeCache.txt): its sessions
are its default one, the pool of further 96-DPI displays and those at 120 and
144 DPI, and a start writes BUILD_DIR/wine/displays.json, the resource spec
file for ctest --resource-spec-file. Or it is a folder that a command made for
a session of its own (with its wine/ folder already there): its one session
runs at the DPI that BUILD_DIR/wine/dpi names (96 without it). Where each
session lives: docs/testing.md, \"How the Windows tests share the displays\".

--fixture: as ctest's fixture tests call it. When LINTROVE_SESSION_OWNER names
the run that this ctest belongs to, that run starts and stops the sessions: a
start then only checks that they are up and that run's, and a stop does
nothing. Otherwise the ctest run starts them and stops them.

Environment: LINTROVE_SESSION_OWNER (the pid of the run the sessions belong to;
default: the caller), LINTROVE_SESSION_WAIT (how many seconds a start or a wait
waits for another run's sessions to end; default 1800), LINTROVE_DISPLAYS (how
many 96-DPI displays a build tree has; default: one per two cores, at least 2,
at most 8)."

case ${1:-} in
  -h | --help) lt_help ;;
  start | stop | wait) ;;
  "") lt_usage_error "expected start, stop or wait" ;;
  *) lt_usage_error "expected start, stop or wait, not '$1'" ;;
esac
action=$1
shift
fixture=
if [ "${1:-}" = --fixture ]; then fixture=1; shift; fi
if [ $# -ne 1 ]; then lt_usage_error "expected start|stop|wait BUILD_DIR"; fi
if [ ! -f "$1/CMakeCache.txt" ] && [ ! -d "$1/wine" ]; then
  lt_usage_error "'$1' is neither a build tree (no CMakeCache.txt) nor a folder made for a session (no wine/ in it)"
fi
if ! lt_display_pool_size >/dev/null 2>&1; then
  lt_usage_error "LINTROVE_DISPLAYS takes a number of displays of 1 or more, not '${LINTROVE_DISPLAYS:-}'"
fi
build=$(realpath -e -- "$1")
state="$build/wine"
# Every Wine here, a stop's wineserver -k too, runs as lt_wine_env has it.
lt_wine_unset

# The sessions besides the pool, each a name and the display scale (LogPixels)
# of its prefix, set by wine-prefix.sh. A folder made for a command's session
# has the first one only, at the scale that its wine/dpi names (96 without
# it), and no pool. A build tree's sessions run in one locale, C.UTF-8, so
# that Wine shows the tests the same texts whatever the user's; a command's
# own session keeps the user's language, in a UTF-8 charset (lt_wine_env).
if [ -f "$build/CMakeCache.txt" ]; then
  default_dpi=96
  # The random sessions at 120 DPI run in a copy of scale120, beside the
  # checks of the screen there.
  scale_sessions=("scale120 120 scale120_2" "scale144 144")
  tree_has_pool=1
  export LC_ALL=C.UTF-8 LANGUAGE=
else
  default_dpi=$(cat "$state/dpi" 2>/dev/null || echo 96)
  scale_sessions=()
  tree_has_pool=
fi

# A fixture in a run that owns the sessions leaves them to that run.
if [ -n "$fixture" ] && [ -n "${LINTROVE_SESSION_OWNER:-}" ]; then
  case $action in
    stop | wait) exit 0 ;;
  esac
  read -r pid start 2>/dev/null <"$state/owner" || pid=
  if [ "${pid:-}" = "$LINTROVE_SESSION_OWNER" ] && lt_is_process "$pid" "${start:-}" && [ -f "$state/displays.json" ]; then
    exit 0
  fi
  lt_die "the Wine sessions of $build are to be those of the run $LINTROVE_SESSION_OWNER" \
    "(LINTROVE_SESSION_OWNER), which has not started them: start them first (tools/wine-session.sh start" \
    "$build, with the same LINTROVE_SESSION_OWNER), or leave LINTROVE_SESSION_OWNER unset for ctest to start its own"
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
  case $limit in '' | *[!0123456789]*) lt_usage_error "LINTROVE_SESSION_WAIT takes whole seconds, not '$limit'" ;; esac
  lt_need flock util-linux
  deadline=$((SECONDS + limit))
  said=
  while :; do
    status=0
    LINTROVE_SESSION_OWNER=$owner LINTROVE_SESSION_LOCKED=1 LINTROVE_SESSION_SAID=$said \
      flock -o -w 1500 -E 76 "$build/wine.lock" "$0" "$action" "$build" || status=$?
    if [ "$status" -eq 76 ]; then
      lt_die "waited 25 minutes for the lock of the Wine session of $build ($build/wine.lock)," \
        "which another start or stop held, in vain"
    fi
    if [ "$status" -ne "$in_use" ]; then exit "$status"; fi
    said=1
    if [ "$SECONDS" -ge "$deadline" ]; then
      lt_die "the Wine session of $build still belongs to another run after $limit s;" \
        "giving up (LINTROVE_SESSION_WAIT sets how long to wait)"
    fi
    sleep 2
  done
fi
owner=$LINTROVE_SESSION_OWNER

# read_pair VAR_PID VAR_START FILE: "PID START" of a process the session
# recorded in FILE (nothing when there is no record).
read_pair() {
  local pair=()
  read -r -a pair 2>/dev/null <"$3" || true
  printf -v "$1" '%s' "${pair[0]:-}"
  printf -v "$2" '%s' "${pair[1]:-}"
}

# check_not_in_use: when the sessions belong to another run that is still
# alive, a stop fails, and a start or wait says so (once) and exits $in_use
# for the loop above to try again.
check_not_in_use() {
  local pid start whose command_line=
  read_pair pid start "$state/owner"
  if [ -n "$pid" ] && [ "$pid" != "$owner" ] && lt_is_process "$pid" "$start"; then
    command_line=$({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | cut -c1-120) || true
    whose="the Wine sessions of $build belong to another run that is still going (pid $pid: $command_line)"
    if [ "$action" = stop ]; then
      lt_die "$whose; wait for it to end, or give this run a build folder of its own (LINTROVE_BUILD)"
    fi
    if [ -z "${LINTROVE_SESSION_SAID:-}" ]; then
      lt_say "$whose; waiting for it to end (at most ${LINTROVE_SESSION_WAIT:-1800} s;" \
        "a build folder of its own, LINTROVE_BUILD, would not wait)"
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
  local folder=$1 pid start wineserver
  if [ -d "$folder/prefix" ] && wineserver=$(lt_wineserver 2>/dev/null); then
    WINEPREFIX="$folder/prefix" "$wineserver" -k >/dev/null 2>&1 || true
    if WINEPREFIX="$folder/prefix" timeout 10 "$wineserver" -w >/dev/null 2>&1; then
      lt_wine_forget_server "$folder/prefix"
    fi
  fi
  read_pair pid start "$folder/xvfb.pid"
  if lt_is_process "$pid" "$start"; then
    kill "$pid" 2>/dev/null || true
    lt_wait_for 5 lt_not_process "$pid" "$start" ||
      lt_warn "waited 5 s for the Xvfb (pid $pid) of $folder to end after SIGTERM, in vain"
  fi
  rm -f "$folder/xvfb.pid" "$folder/session.env" "$folder/display"
}

# stop_session: every session of the tree ended, side by side.
stop_session() {
  local folders=()
  rm -f "$state/displays.json"
  mapfile -t folders < <(session_folders)
  lt_side_by_side --grace 30 0 stop_one : "${folders[@]}" || true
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
    *) lt_xvfb_screen ;;
  esac
}

# make_ready DIR DPI: an Xvfb for the session in DIR, on a screen that fits
# the dialog at DPI, and its prefix made ready at DPI; no server runs in it
# afterwards.
make_ready() {
  local dir=$1 dpi=$2 screen wineserver
  mkdir -p "$dir"
  screen=$(screen_for "$dpi")
  lt_start_xvfb "$dir" "$screen"
  lt_wine_env "$dir/prefix"
  wineserver=$(lt_wineserver) || exit 1

  : >"$dir/wineboot.log"
  "$root/tools/wine-prefix.sh" "$WINEPREFIX" "$dir/wineboot.log" "$dpi"
  # A server that a build left running in the prefix (a test executable
  # listing its cases, through tools/wine-run.sh) ends a few seconds after its
  # last program; the session's own server can start only then.
  if ! timeout 120 "$wineserver" -w; then
    lt_die "a Wine server of $WINEPREFIX that the session did not start is still running after 2 minutes;" \
      "a build of $build may still be running programs there"
  fi
}

# start_one "NAME DPI [COPY...]": the session NAME, its prefix (a copy of the
# first) brought to DPI by wine-prefix.sh, and the sessions COPY in copies of
# that prefix, each ready with its server.
start_one() {
  local name dpi copies dir copy screen
  read -r name dpi copies <<<"$1"
  dir=$(lt_session_folder "$build" "$name")
  screen=$(screen_for "$dpi")
  make_ready "$dir" "$dpi"
  for copy in $copies; do copy_session_prefix "$dir/prefix" "$copy"; done
  for copy in $copies; do start_pool_member "$copy" "$screen"; done
  start_server "$dir"
}

# start_server FOLDER: the session's wineserver in $WINEPREFIX and Wine's own
# services, then FOLDER/session.env, which the tests read.
start_server() {
  local folder=$1 name wineserver
  wineserver=$(lt_wineserver) || exit 1
  setsid "$wineserver" -p </dev/null >"$folder/wineserver.log" 2>&1 ||
    lt_die "the wineserver of $WINEPREFIX did not start (log: $folder/wineserver.log)"
  # Wine's own services start with the first program and inherit its output:
  # start them here, on the log, so that no test's output pipe stays open.
  lt_need wine wine
  wine cmd /c exit 0 </dev/null >>"$folder/wineserver.log" 2>&1 ||
    lt_die "no program ran in $WINEPREFIX (log: $folder/wineserver.log)"
  # A tree's sessions pin their locale (above); a command's own follows the
  # locale of each run of the command.
  local names=(WINEPREFIX WINEDEBUG WINEDLLOVERRIDES DISPLAY)
  if [ -n "$tree_has_pool" ]; then names+=(LC_ALL LANGUAGE); fi
  {
    for name in "${names[@]}"; do
      printf 'export %s=%q\n' "$name" "${!name}"
    done
    echo "unset $(lt_wine_unset_names)"  # as lt_wine_env has it, for every Wine of the session
  } >"$folder/session.env"
}

# copy_prefix FROM TO: TO made afresh as a copy of the prefix FROM, in which no
# server runs. Wine never rewrites its large files (the DLLs and programs of
# windows\system32) in place, so they are hard links; it does rewrite a
# registry file in place when the file has more than one link, so the
# registry, like every small file, is a copy. The record of FROM's server
# folder (wineserver) is not taken along.
copy_prefix() {
  local from=$1 to=$2
  lt_wine_forget_server "$to"
  # shellcheck disable=SC2015  # the inner sh's exit 1 ends it at the first file it fails on
  rm -rf "$to" "$to.new" &&
    cp -al "$from" "$to.new" &&
    rm -f "$to.new/wineserver" &&
    find "$to.new" -type f \( -size -64k -o -name '*.reg' \) -exec sh -c \
      'for file; do cp -p "$file" "$file.copy" && mv -f "$file.copy" "$file" || exit 1; done' sh {} + &&
    mv "$to.new" "$to" ||
    lt_die "could not copy the Wine prefix $from to $to"
}

# start_pool_member NAME [SCREEN]: the session NAME, its prefix copied
# already, on an Xvfb of its own (of the screen SCREEN); what it says goes to
# its start.log.
start_pool_member() {
  local folder
  folder=$(lt_session_folder "$build" "$1")
  (
    lt_wine_env "$folder/prefix"
    lt_start_xvfb "$folder" "${2:-$(lt_xvfb_screen)}"
    start_server "$folder"
  ) >>"$folder/start.log" 2>&1
}

# copy_session_prefix PREFIX NAME: the prefix of the session NAME copied from
# PREFIX, in which no server runs; what it says goes to its start.log.
copy_session_prefix() {
  local folder
  folder=$(lt_session_folder "$build" "$2")
  mkdir -p "$folder"
  copy_prefix "$1" "$folder/prefix" >"$folder/start.log" 2>&1
}

# copy_pool_prefix NAME: the prefix of the pool's session NAME copied from the
# first.
copy_pool_prefix() {
  copy_session_prefix "$state/prefix" "$1"
}

# started_part NAME STATUS: a part of the start that has ended; one that
# failed is named, with the end of what it said.
failed_parts=()
started_part() {
  local folder
  if [ "$2" -eq 0 ]; then return 0; fi
  failed_parts+=("$1")
  case $1 in
    default | scales) return 0 ;;  # said on stderr already
  esac
  folder=$(lt_session_folder "$build" "$1")
  lt_say "the session $1 of $build did not start (exit $2); the end of its start.log:"
  tail -n 20 "$folder/start.log" >&2
}

# start_part NAME: one part of a start, beside the others: the default
# session's server, a session of the pool, or the scale sessions one after
# the other.
start_part() {
  case $1 in
    default) start_server "$state" ;;
    scales) for_each start_one "${scale_sessions[@]}" ;;
    *) start_pool_member "$1" ;;
  esac
}

# sessions_up: whether every session that the last start recorded still runs.
sessions_up() {
  local folder pid start
  [ -f "$state/displays.json" ] || return 1
  while read -r folder; do
    [ -f "$folder/session.env" ] || continue
    read_pair pid start "$folder/xvfb.pid"
    lt_is_process "$pid" "$start" || return 1
  done < <(session_folders)
}

start_session() {
  mkdir -p "$state"
  check_not_in_use
  local pid start owner_start
  read_pair pid start "$state/owner"
  # This run started them already.
  if [ "$pid" = "$owner" ] && sessions_up; then return 0; fi
  stop_session  # what an interrupted run left behind

  local names=(default) size
  if [ -n "$tree_has_pool" ]; then
    size=$(lt_display_pool_size)
    mapfile -t names < <(lt_display_pool "$size")
  fi
  lt_read_start owner_start "$owner"
  echo "$owner $owner_start" >"$state/owner"
  started=1
  make_ready "$state" "$default_dpi"
  # Every other prefix is a copy of the first, made while no server runs in
  # it, whose registry would otherwise be written while it is copied: no
  # wineboot but the first's. The scale sessions then bring their copies to
  # their scale, one after the other beside the rest; the pool's sessions
  # start side by side, while the default session's server starts.
  rm -rf "$state/sessions"/pool*
  failed_parts=()
  lt_side_by_side 0 copy_pool_prefix started_part "${names[@]:1}" ||
    lt_die "could not copy the Wine prefix of $build for the sessions ${failed_parts[*]}"
  local scale parts=(default "${names[@]:1}")
  for scale in "${scale_sessions[@]}"; do copy_session_prefix "$state/prefix" "${scale%% *}"; done
  if [ "${#scale_sessions[@]}" -gt 0 ]; then parts+=(scales); fi
  lt_side_by_side --grace 30 0 start_part started_part "${parts[@]}" ||
    lt_die "the Wine sessions of $build did not all start: ${failed_parts[*]}"
  lt_display_spec "${names[@]}" >"$state/displays.json"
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
lt_handle_interrupts cleanup
case "$action" in
  start) start_session ;;
  stop) check_not_in_use; stop_session ;;
  wait) check_not_in_use ;;
esac
