#!/usr/bin/env bash
# The emulator of a cross build tree (CMAKE_CROSSCOMPILING_EMULATOR): CMake and
# ctest run every Windows program of the tree through it, under Wine, in the
# tree's prefix. While a test session is up it runs on the session's Xvfb,
# with its server ($LINTROVE_SESSION names one of the tree's further sessions,
# as tools/lib/wine-env.sh looks it up). Outside one (a test executable listing its cases after it
# is built) it makes sure of the prefix first (tools/wine-prefix.sh) and runs
# with no display, so that the user's display is never touched.
set -eu

usage="usage: tools/wine-run.sh [--loader=LOADER] BUILD_DIR PROGRAM [ARGS...]
Runs the Windows program PROGRAM of the configured cross build tree BUILD_DIR
(with its CMakeCache.txt) under Wine, in the tree's prefix BUILD_DIR/wine/prefix,
or in the session that LINTROVE_SESSION names (BUILD_DIR/wine/sessions/NAME).
LOADER: wine (the default) for a 32-bit program, wine64 for a 64-bit one.
Exit code: the program's; 2 when the words are wrong."
command=wine-run
tools=$(dirname "$0")
. "$tools/lib/command.sh"

loader=wine
case ${1:-} in
  --loader=) usage_error "--loader= names no loader" ;;
  --loader=*) loader=${1#--loader=}; shift ;;
  *) no_option "$@" ;;
esac
if [ $# -lt 2 ]; then usage_error "expected BUILD_DIR and PROGRAM"; fi
build=$1
shift
if [ ! -f "$build/CMakeCache.txt" ]; then
  usage_error "'$build' is not a configured build tree (no CMakeCache.txt)"
fi
build=$(cd "$build" && pwd)
. "$tools/lib/wine-env.sh"
session_env=$(wine_session_env "$build")
if [ -f "$session_env" ]; then
  . "$session_env"
elif [ "${LINTROVE_SESSION:-default}" != default ]; then
  echo "wine-run: the Wine session $LINTROVE_SESSION of $build is not running (no $session_env;" \
    "tools/wine-session.sh start $build starts it)" >&2
  exit 1
else
  wine_env "$build/wine/prefix"
  "$tools/wine-prefix.sh" "$WINEPREFIX" "$build/wine/wineboot.log" </dev/null >&2
  unset DISPLAY
fi
exec "$loader" "$@"
