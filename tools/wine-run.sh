#!/usr/bin/env bash
# The emulator of a cross build tree (CMAKE_CROSSCOMPILING_EMULATOR): CMake and
# ctest run every Windows program of the tree through it, under Wine, in the
# tree's prefix. While the tree's test sessions are up it runs in the one this
# process is to use (the display that ctest gave the test, else
# $LINTROVE_SESSION, else the default one; see tools/lib/wine-sessions.sh), on
# its Xvfb, with its server. Outside one (a test executable listing its cases
# after it is built) it makes sure of the prefix first (tools/wine-prefix.sh)
# and runs with no display, so that the user's display is never touched.
set -eu

usage="usage: tools/wine-run.sh [--loader=LOADER] BUILD_DIR PROGRAM [ARGS...]
Runs the Windows program PROGRAM of the configured cross build tree BUILD_DIR
(with its CMakeCache.txt) under Wine, in the tree's prefix BUILD_DIR/wine/prefix,
or in the session that LINTROVE_SESSION names (BUILD_DIR/wine/sessions/NAME).
LOADER: wine (the default) for a 32-bit program, wine64 for a 64-bit one.
Environment: CTEST_RESOURCE_GROUP_0_DISPLAYS (the display ctest gave the test)
or LINTROVE_SESSION (a session's name) choose the tree's session.
Output: the program's, as it comes. Exit code: the program's, or 128 + N when
Wine was killed by signal N; 1 when a GoogleTest executable's exit code 0 came
before its verdict \"passed\" and its last exit handler (each said on stderr;
see docs/wine.md, \"A crash at exit\"); 2 when the words are wrong."
command=wine-run
tools=$(dirname "$0")
. "$tools/lib/command.sh"
. "$tools/lib/wine-env.sh"
. "$tools/lib/wine-sessions.sh"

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
session=$(session_folder "$build")
if [ -f "$session/session.env" ]; then
  . "$session/session.env"
elif [ "$session" != "$build/wine" ]; then
  echo "wine-run: the Wine session $session of $build is not running (tools/wine-session.sh start $build" \
    "starts it)" >&2
  exit 1
else
  wine_env "$build/wine/prefix"
  "$tools/wine-prefix.sh" "$WINEPREFIX" "$build/wine/wineboot.log" </dev/null >&2
  unset DISPLAY
fi

# The program's output passed on as it comes, and how it ended told, by
# tools/lib/wine_wait.py: a crash is never a pass, and a GoogleTest executable's
# exit code 0 only after its verdict (docs/wine.md, "A crash at exit").
exec /usr/bin/python3 -I -S "$tools/lib/wine_wait.py" "$loader" "$@"
