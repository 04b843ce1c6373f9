# Sourced by the commands that run something inside a cross tree's Wine
# session (bench/run.sh, tests/e2e/random-sessions.sh, the picture commands in
# docs/make/): they install what they need, build the tree, start its session,
# run in it and stop it, and an interrupt or a failure on the way stops the
# session too. Expects $root (the checkout) and $command; sources
# tools/lib/command.sh, sets $build (the build folder) and defines the
# command's `cleanup`.

. "$root/tools/lib/command.sh"
build=$(build_folder "$root")

# The tree whose Wine session this command started and has not stopped yet.
session_tree=
cleanup() {
  if [ -n "$session_tree" ]; then "$root/tools/wine-session.sh" stop "$session_tree"; fi
}

# prepare_tree SET NAME [TARGET...]: from here on an interrupt (SIGINT,
# SIGTERM) ends what the command started and stops the session it started;
# installs the package set SET (tools/install-deps.sh, once per command),
# configures the tree $build/NAME and builds it (just the TARGETs, when named).
# Sets $tree to the tree's folder.
installed_set=
prepare_tree() {
  local set=$1 name=$2
  shift 2
  handle_interrupts
  if [ "$installed_set" != "$set" ]; then
    "$root/tools/install-deps.sh" "$set"
    installed_set=$set
    . "$root/tools/lib/build-trees.sh"
  fi
  configure "$name"
  build_tree "$name" "$@"
  tree="$build/$name"
}

# run_in_session [--output OUT ERR] COMMAND...: starts the Wine session of the
# tree $tree (or waits, saying so, for the run that has it), runs COMMAND in it
# (in a process group of its own, so that an interrupt ends all of it; with
# --output its stdout goes to the file OUT and its stderr to ERR), and stops
# the session, also when COMMAND fails. Returns COMMAND's status.
run_in_session() {
  local output=() status=0
  if [ "$1" = --output ]; then output=("$2" "$3"); shift 3; fi
  say "starting the Wine session of $tree, or waiting for the run that has it (log: $tree/wine/wineboot.log)"
  LINTROVE_SESSION_OWNER=$$ run_step "$root/tools/wine-session.sh" start "$tree" || exit $?
  session_tree=$tree
  if [ "${#output[@]}" -gt 0 ]; then
    run_step "$@" >"${output[0]}" 2>"${output[1]}" || status=$?
  else
    run_step "$@" || status=$?
  fi
  session_tree=
  "$root/tools/wine-session.sh" stop "$tree" || exit $?
  return "$status"
}
