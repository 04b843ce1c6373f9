# shellcheck shell=bash
# The commands' library: what the project's commands share, sourced and never
# run alone. Every command sources it the same way, from its own folder up to
# the checkout, right after its `set` line, naming itself for its messages:
#
#   . "$(dirname -- "${BASH_SOURCE[0]}")/../tools/lib/lintrove.sh" run
#
# (docs/make/ and tests/*/ go up one folder more). It reads its two parts
# beside it: trees.sh (the build trees: presets, configure, build) and wine.sh
# (Wine's environment and server, the Wine sessions, the one Xvfb starter).
#
# Its functions are named lt_*, its own variables and helpers _lt_*. Each
# function takes what it needs as arguments and reads none of its caller's
# variables; none defines anything for the caller beyond what it says (a
# variable whose name the caller passes, the environment that Wine runs in).
# A function that runs the caller's code (a step, a wait's test, the cleanup)
# names its own locals _lt_* too, so that they hide none of the caller's.

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "tools/lib/lintrove.sh: sourced with the command's name, as: . .../tools/lib/lintrove.sh NAME" >&2
  exit 2
fi
_lt_name=$1
# The shell as the commands are written for it. What a user's environment can
# turn on in every bash that starts (an exported SHELLOPTS or BASHOPTS, a
# BASH_ENV, exported functions) is undone: noclobber, noglob, allexport and
# the like off, brace expansion on, globs and patterns as bash has them by
# default, no alias, and no function defined before this library (a command
# sources it first). No shell started from here inherits those settings.
set +o noclobber +o noglob +o allexport +o keyword +o posix -o braceexpand
shopt -u failglob nullglob nocaseglob nocasematch dotglob globstar xpg_echo lastpipe expand_aliases
unalias -a
mapfile -t _lt_functions < <(compgen -A function)
for _lt_function in "${_lt_functions[@]}"; do unset -f -- "$_lt_function"; done
unset _lt_functions _lt_function BASH_ENV ENV
export -n SHELLOPTS BASHOPTS
# Debian's Python as Debian has it, for the commands and all they run (CMake,
# ctest, the tests): none of a user's PYTHON* variables, which can point it at
# another installation (PYTHONHOME), at other modules (PYTHONPATH), take a
# script's own folder off its path (PYTHONSAFEPATH) or make a warning an error.
unset "${!PYTHON@}"
# The checkout, from where this file lies; CDPATH, which a user may export for
# an interactive shell, plays no part (cd prints the folder it finds there).
_lt_here=${BASH_SOURCE[0]%/*}
if [ "$_lt_here" = "${BASH_SOURCE[0]}" ]; then _lt_here=.; fi
_lt_root=$(CDPATH='' cd -- "$_lt_here/../.." && pwd -P) || {
  echo "$_lt_name: cannot find the checkout above ${BASH_SOURCE[0]}" >&2
  exit 1
}
_lt_usage=
# A TMPDIR that names no folder this user can write in would fail the first
# mktemp; the system's /tmp serves instead, as Python's tempfile has it.
if [ -n "${TMPDIR:-}" ] && ! { [ -d "$TMPDIR" ] && [ -w "$TMPDIR" ] && [ -x "$TMPDIR" ]; }; then
  printf '%s: warning: %s\n' "$_lt_name" "TMPDIR ($TMPDIR) is no folder this user can write in; /tmp is used instead" >&2
  unset TMPDIR
fi
# Debian's Python, the one the test set installs its modules into: the
# commands run it whatever python3 comes first on the PATH (a pyenv, a
# virtualenv), as CMake does (CMakeLists.txt).
_lt_python=/usr/bin/python3

# ---------------------------------------------------------------------------
# Messages: each starts with the command's name, on stderr.

# lt_say TEXT...: one line of progress.
lt_say() {
  printf '%s: %s\n' "$_lt_name" "$*" >&2
}

# lt_warn TEXT...: something went wrong, and the command goes on.
lt_warn() {
  printf '%s: warning: %s\n' "$_lt_name" "$*" >&2
}

# lt_die TEXT...: what failed and why; exit 1.
lt_die() {
  printf '%s: %s\n' "$_lt_name" "$*" >&2
  exit 1
}

# ---------------------------------------------------------------------------
# Help and the words a command takes.

# lt_usage TEXT: the command's help text (its first line "usage: ...", its
# last the environment variables it reads), for the functions below.
lt_usage() {
  _lt_usage=$1
}

# lt_build_help: the help's lines for the variable that every command reads.
lt_build_help() {
  printf '%s\n' "  LINTROVE_BUILD  the build folder (default: build/ in the checkout; a relative
                  path is taken from the current folder)"
}

# lt_help: the help text on stdout; exit 0.
lt_help() {
  printf '%s\n' "$_lt_usage"
  exit 0
}

# lt_usage_error WHAT: what was wrong and the help text on stderr; exit 2.
lt_usage_error() {
  printf '%s: %s\n' "$_lt_name" "$1" >&2
  printf '%s\n' "$_lt_usage" >&2
  exit 2
}

# lt_no_arguments ARGS...: for a command that takes none but -h/--help.
lt_no_arguments() {
  case ${1:-} in
    "") ;;
    -h | --help) lt_help ;;
    -*) lt_usage_error "unknown option: $1" ;;
    *) lt_usage_error "unexpected argument: $1" ;;
  esac
  if [ $# -gt 1 ]; then lt_usage_error "unexpected argument: $2"; fi
}

# lt_no_option [WORD]: for a command whose first word is not an option: -h or
# --help there shows the help, any other option is refused.
lt_no_option() {
  case ${1:-} in
    -h | --help) lt_help ;;
    -*) lt_usage_error "unknown option: $1" ;;
  esac
}

# lt_at_most_one ARGS...: for a command that takes at most one word besides
# -h/--help (which the caller then reads as ${1:-}).
lt_at_most_one() {
  lt_no_option "$@"
  if [ $# -gt 1 ]; then lt_usage_error "unexpected argument: $2"; fi
}

# ---------------------------------------------------------------------------
# Where things are.

# lt_root: the checkout.
lt_root() {
  printf '%s\n' "$_lt_root"
}

# lt_build_folder: the build folder: $LINTROVE_BUILD, taken relative to where
# the command was started, or build/ in the checkout.
lt_build_folder() {
  realpath -m -- "${LINTROVE_BUILD:-$_lt_root/build}"
}

# lt_python ARGS...: Debian's Python (see _lt_python above) with ARGS, with its
# exit status; when it is not there, says so and ends the command.
lt_python() {
  if [ ! -x "$_lt_python" ]; then
    lt_die "Debian's Python ($_lt_python, package python3) is missing: tools/install-deps.sh run installs it"
  fi
  "$_lt_python" "$@"
}

# lt_python_path: that interpreter's path, for a program that runs Python.
lt_python_path() {
  printf '%s\n' "$_lt_python"
}

# lt_need TOOL PACKAGE [SET]: ends the command, naming TOOL and the Debian
# package that has it, when TOOL is not on the PATH (SET: the set of
# tools/install-deps.sh that installs it, run by default).
lt_need() {
  command -v "$1" >/dev/null ||
    lt_die "$1 is missing (not on the PATH: $PATH); Debian's package $2 has it (tools/install-deps.sh ${3:-run} installs it)"
}

# lt_elapsed SECONDS: as 1m05s.
lt_elapsed() {
  printf '%dm%02ds\n' $(($1 / 60)) $(($1 % 60))
}

# ---------------------------------------------------------------------------
# Processes, told apart for good by their pid and start time.

# lt_read_start VAR PID: sets VAR to when the process PID started (clock
# ticks since boot), or to nothing when there is no such process. A pid can
# be used again; the pair names one process. Builtins only, no $(...): the
# waits ask it many times a second, and an interrupt that comes while bash
# reads a command substitution's output can find bash's parser in a state its
# trap cannot run in.
lt_read_start() {
  local _lt_stat
  printf -v "$1" '%s' ''
  read -r _lt_stat 2>/dev/null <"/proc/$2/stat" || return 0
  _lt_stat=${_lt_stat##*) }
  # shellcheck disable=SC2086  # the fields after the name, split on spaces
  set -- "$1" $_lt_stat
  printf -v "$1" '%s' "${21}"
}

# lt_process_start PID: the same, printed.
lt_process_start() {
  local start
  lt_read_start start "$1"
  printf '%s\n' "$start"
}

# lt_is_process PID START: whether PID is still the process that started at
# START.
lt_is_process() {
  [ -n "$1" ] && [ -n "$2" ] || return 1
  local start
  lt_read_start start "$1"
  [ "$start" = "$2" ]
}

# lt_not_process PID START: whether that process is gone.
lt_not_process() {
  ! lt_is_process "$@"
}

# lt_wait_for SECONDS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds (status 0), or fails (status 1) when SECONDS have passed. COMMAND
# runs in this shell, so that it may set variables, or end the command with a
# message of its own when waiting longer is of no use.
lt_wait_for() {
  local _lt_deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    if [ "$SECONDS" -ge "$_lt_deadline" ]; then return 1; fi
    sleep 0.1
  done
}

# ---------------------------------------------------------------------------
# Steps: work run in a process group of its own, so that an interrupt, or the
# command's end, ends all of it (its own children included). The one way the
# commands run work side by side (lt_side_by_side). A step is a program, or a
# function of the command, which then runs in a subshell; either way it reads
# nothing from the terminal (stdin is /dev/null) and gets SIGINT as from a
# terminal.

declare -A _lt_steps=()  # every step that runs: pid -> seconds it has to end
declare -A _lt_started=()  # and when it started (lt_read_start)
_lt_grace=5        # seconds a step has to end after SIGTERM, by default

# lt_start_step [--grace SECONDS] VAR COMMAND...: starts COMMAND as a step and
# returns at once, with the step's pid (and process group) in VAR. At an
# interrupt, or when the command ends while it runs, the step gets SIGTERM
# and SECONDS (default 5) to end, and then SIGKILL.
lt_start_step() {
  local _lt_seconds=$_lt_grace
  if [ "$1" = --grace ]; then _lt_seconds=$2; shift 2; fi
  local _lt_var=$1
  shift
  if declare -F "$1" >/dev/null; then
    # A job started while job control is on gets a process group of its own.
    # The subshell forgets the command's steps, sessions and cleanup: they are
    # not its own to end.
    set -m
    # shellcheck disable=SC2030  # the step's subshell forgets the command's records, on purpose
    (
      _lt_steps=()
      _lt_started=()
      _lt_sessions=()
      _lt_cleanup=
      "$@"
    ) </dev/null &
    set +m
  else
    setsid env --default-signal=INT "$@" </dev/null &
  fi
  _lt_steps[$!]=$_lt_seconds
  lt_read_start "_lt_started[$!]" "$!"
  printf -v "$_lt_var" '%s' "$!"
}

# lt_wait_step PID: waits for the step PID, with its exit status.
lt_wait_step() {
  local _lt_status=0
  wait "$1" || _lt_status=$?
  unset "_lt_steps[$1]" "_lt_started[$1]"
  return "$_lt_status"
}

# lt_run_step COMMAND...: COMMAND as a step, waited for; its exit status.
lt_run_step() {
  local _lt_pid _lt_status=0
  lt_start_step _lt_pid "$@"
  lt_wait_step "$_lt_pid" || _lt_status=$?
  return "$_lt_status"
}

# lt_side_by_side [--grace SECONDS] MOST STEP DONE ITEM...: `STEP ITEM` as a
# step for each ITEM, in order, at most MOST at a time (0: all at once), and,
# as each ends, `DONE ITEM STATUS` in this shell (DONE may be `:`). Returns 0
# when every step passed, 1 otherwise.
lt_side_by_side() {
  # Its names are its own (_lt_*): STEP and DONE, the caller's, run within it.
  local _lt_grace_option=()
  if [ "$1" = --grace ]; then _lt_grace_option=(--grace "$2"); shift 2; fi
  local _lt_most=$1 _lt_step=$2 _lt_done=$3 _lt_item _lt_pid _lt_failed=0
  shift 3
  local -A _lt_item_of=()
  for _lt_item in "$@"; do
    while [ "$_lt_most" -gt 0 ] && [ "${#_lt_item_of[@]}" -ge "$_lt_most" ]; do
      _lt_reap_one "$_lt_done" _lt_item_of || _lt_failed=1
    done
    lt_start_step "${_lt_grace_option[@]}" _lt_pid "$_lt_step" "$_lt_item"
    _lt_item_of[$_lt_pid]=$_lt_item
  done
  while [ "${#_lt_item_of[@]}" -gt 0 ]; do
    _lt_reap_one "$_lt_done" _lt_item_of || _lt_failed=1
  done
  return "$_lt_failed"
}

# _lt_reap_one DONE MAP: waits for the first of the steps in the associative
# array MAP (pid -> item) to end, forgets it and calls DONE; fails when the
# step did. It looks for a step that has ended rather than asking `wait -n`:
# bash drops an ended job from its table when job control is next turned on
# (for the next step's process group), and `wait -n` then knows no such job,
# while `wait PID` still has its status.
_lt_reap_one() {
  local -n _lt_map=$2
  local _lt_ended='' _lt_status=0 _lt_what _lt_pid
  while [ -z "$_lt_ended" ]; do
    for _lt_pid in "${!_lt_map[@]}"; do
      # shellcheck disable=SC2031  # the command's own records, which no step's subshell changes
      if ! lt_is_process "$_lt_pid" "${_lt_started[$_lt_pid]:-}"; then
        _lt_ended=$_lt_pid
        break
      fi
    done
    if [ -z "$_lt_ended" ]; then sleep 0.1; fi
  done
  lt_wait_step "$_lt_ended" || _lt_status=$?
  _lt_what=${_lt_map[$_lt_ended]}
  unset "_lt_map[$_lt_ended]"
  "$1" "$_lt_what" "$_lt_status"
  [ "$_lt_status" -eq 0 ]
}

# _lt_end_group PGID GRACE: ends a process group we started, politely first.
_lt_group_gone() {
  ! kill -0 -- "-$1" 2>/dev/null
}
_lt_end_group() {
  kill -TERM -- "-$1" 2>/dev/null || return 0
  lt_wait_for "$2" _lt_group_gone "$1" || kill -KILL -- "-$1" 2>/dev/null || true
}

# _lt_end_steps: every step that still runs ended, side by side.
_lt_end_steps() {
  local pid ends=()
  for pid in "${!_lt_steps[@]}"; do
    _lt_end_group "$pid" "${_lt_steps[$pid]}" &
    ends+=("$!")
  done
  for pid in "${ends[@]}"; do wait "$pid" || true; done
  _lt_steps=()
  _lt_started=()
}

# ---------------------------------------------------------------------------
# The end of a command, however it comes.

_lt_cleanup=
_lt_sessions=()

# lt_handle_interrupts [CLEANUP]: from here on, SIGINT and SIGTERM end the
# steps that run, say so, and end the command (exit 130, 143). At every end,
# whatever its cause, the steps still running are ended, then the function
# CLEANUP of the command runs once, then the Wine sessions it started
# (lt_session_start) are stopped.
# shellcheck disable=SC2120  # CLEANUP is optional: a command without one passes nothing
lt_handle_interrupts() {
  _lt_cleanup=${1:-}
  trap '_lt_interrupted INT 130' INT
  trap '_lt_interrupted TERM 143' TERM
  trap '_lt_at_exit' EXIT
}
_lt_interrupted() {
  trap '' INT TERM
  lt_say "interrupted (SIG$1): ending what it started"
  exit "$2"
}
_lt_at_exit() {
  local _lt_status=$? _lt_i
  trap - EXIT
  trap '' INT TERM
  _lt_end_steps
  if [ -n "$_lt_cleanup" ]; then "$_lt_cleanup" || true; fi
  for ((_lt_i = ${#_lt_sessions[@]} - 1; _lt_i >= 0; _lt_i--)); do
    LINTROVE_SESSION_OWNER=$BASHPID "$_lt_root/tools/wine-session.sh" stop "${_lt_sessions[_lt_i]}" || true
  done
  exit "$_lt_status"
}

# lt_session_start FOLDER: starts the Wine sessions of FOLDER (a build tree,
# or a folder made for a command's own session; tools/wine-session.sh) as this
# process's own, or waits, saying so, while another run has them; they are
# stopped when the command ends, if not before (lt_session_stop). Ends the
# command when they do not start.
lt_session_start() {
  LINTROVE_SESSION_OWNER=$BASHPID lt_run_step "$_lt_root/tools/wine-session.sh" start "$1" || exit 1
  _lt_sessions+=("$1")
}

# lt_session_stop FOLDER: stops the sessions that lt_session_start started;
# fails as tools/wine-session.sh stop does.
lt_session_stop() {
  local kept=() folder
  for folder in "${_lt_sessions[@]}"; do
    if [ "$folder" != "$1" ]; then kept+=("$folder"); fi
  done
  _lt_sessions=("${kept[@]}")
  LINTROVE_SESSION_OWNER=$BASHPID "$_lt_root/tools/wine-session.sh" stop "$1"
}

# shellcheck source=tools/lib/trees.sh
. "$_lt_root/tools/lib/trees.sh"
# shellcheck source=tools/lib/wine.sh
. "$_lt_root/tools/lib/wine.sh"
