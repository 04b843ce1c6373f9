# Sourced by the project's commands: help and argument checks, one-line
# progress, the build folder, and ending what a command started, also when it
# is interrupted. Expects $command (its name in messages) and, before the help
# is asked for, $usage (its help text, ending with the environment variables
# it reads).

# The help's line for the variable that every command reads.
build_help="  LINTROVE_BUILD  the build folder (default: build/ in the checkout; a relative
                  path is taken from the current folder)"

# usage_help: the help text on stdout, exit 0.
usage_help() {
  printf '%s\n' "$usage"
  exit 0
}

# usage_error WHAT: what was wrong and the help text on stderr, exit 2.
usage_error() {
  echo "$command: $1" >&2
  printf '%s\n' "$usage" >&2
  exit 2
}

# no_arguments ARGS...: for a command that takes none but -h/--help.
no_arguments() {
  case ${1:-} in
    "") ;;
    -h | --help) usage_help ;;
    -*) usage_error "unknown option: $1" ;;
    *) usage_error "unexpected argument: $1" ;;
  esac
  if [ $# -gt 1 ]; then usage_error "unexpected argument: $2"; fi
}

# no_option [WORD]: for a command whose first word is not an option: -h/--help
# there shows the help, any other option is refused.
no_option() {
  case ${1:-} in
    -h | --help) usage_help ;;
    -*) usage_error "unknown option: $1" ;;
  esac
}

# optional_argument ARGS...: for a command that takes at most one word besides
# -h/--help; sets $argument to that word, or to nothing.
optional_argument() {
  argument=
  case ${1:-} in
    -h | --help) usage_help ;;
    -*) usage_error "unknown option: $1" ;;
    *) argument=${1:-} ;;
  esac
  if [ $# -gt 1 ]; then usage_error "unexpected argument: $2"; fi
}

# say TEXT: one line of progress, on stderr.
say() {
  echo "$command: $*" >&2
}

# build_folder ROOT: the build folder, $LINTROVE_BUILD taken relative to where
# the command was started, or ROOT/build.
build_folder() {
  realpath -m -- "${LINTROVE_BUILD:-$1/build}"
}

# read_start PID: sets $process_start to when the process started (clock ticks
# since boot), or to nothing when there is no such process. With the pid it
# names one process for good: a pid can be used again, this pair cannot.
# Builtins only, no $(...): the waits ask it many times a second, and an
# interrupt that comes while bash reads a command substitution's output can
# find bash's parser in a state its trap cannot run in.
read_start() {
  local stat
  process_start=
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
  stat=${stat##*) }
  # shellcheck disable=SC2086  # the fields after the name, split on spaces
  set -- $stat
  process_start=${20}
}

# proc_start PID: the same, printed.
proc_start() {
  local process_start
  read_start "$1"
  echo "$process_start"
}

# is_process PID START: whether PID is still the process that started at START.
is_process() {
  [ -n "$1" ] && [ -n "$2" ] || return 1
  local process_start
  read_start "$1"
  [ "$process_start" = "$2" ]
}

# not_process PID START: whether that process is gone.
not_process() {
  ! is_process "$@"
}

# wait_for SECONDS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds (status 0), or fails (status 1) when SECONDS have passed. COMMAND
# runs in this shell, so that it may set variables, or end the command with a
# message of its own when waiting longer is of no use.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then return 1; fi
    sleep 0.1
  done
}

# end_group PGID: ends a process group we started, politely first.
group_gone() {
  ! kill -0 -- "-$1" 2>/dev/null
}
end_group() {
  kill -TERM -- "-$1" 2>/dev/null || return 0
  wait_for 5 group_gone "$1" || kill -KILL -- "-$1" 2>/dev/null || true
}

# run_step COMMAND...: runs COMMAND in a process group of its own and waits for
# it, so that an interrupt ends all of it (its own children included). The
# shell starts it with SIGINT ignored; it gets SIGINT back, as from a terminal.
step_group=
run_step() {
  setsid env --default-signal=INT "$@" </dev/null &
  step_group=$!
  local status=0
  wait "$step_group" || status=$?
  step_group=
  return "$status"
}

# start_step COMMAND...: like run_step, but returns at once, with the step's
# pid (and process group) in $step_pid; several steps can run side by side.
# wait_step PID: waits for that step, with its exit status.
side_steps=()
start_step() {
  setsid env --default-signal=INT "$@" </dev/null &
  step_pid=$!
  side_steps+=("$step_pid")
}
wait_step() {
  local status=0
  wait "$1" || status=$?
  forget_step "$1"
  return "$status"
}

# wait_any_step: waits for whichever step started by start_step ends first;
# sets $step_pid to it, and returns its exit status.
wait_any_step() {
  local status=0
  wait -n -p step_pid "${side_steps[@]}" || status=$?
  forget_step "$step_pid"
  return "$status"
}

# forget_step PID: a step that has ended is no longer one to end at an interrupt.
forget_step() {
  local kept=() pid
  for pid in "${side_steps[@]}"; do
    if [ "$pid" != "$1" ]; then kept+=("$pid"); fi
  done
  side_steps=("${kept[@]}")
}

# handle_interrupts: from here on, SIGINT and SIGTERM end the running steps,
# say so, and exit (130, 143); at every exit the command's own `cleanup`
# function, when it has one, runs once.
handle_interrupts() {
  trap 'interrupted INT 130' INT
  trap 'interrupted TERM 143' TERM
  trap 'finish' EXIT
}
interrupted() {
  trap '' INT TERM
  say "interrupted (SIG$1): ending what it started"
  if [ -n "$step_group" ]; then end_group "$step_group"; fi
  local pid
  for pid in "${side_steps[@]}"; do end_group "$pid"; done
  exit "$2"
}
finish() {
  local status=$?
  trap - EXIT
  trap '' INT TERM
  if declare -F cleanup >/dev/null; then cleanup || true; fi
  exit "$status"
}
