#!/usr/bin/env bash
# The emulator of a cross build tree (CMAKE_CROSSCOMPILING_EMULATOR): CMake and
# ctest run every Windows program of the tree through it, under Wine, in the
# tree's prefix. While the tree's test sessions are up it runs in the one this
# process is to use (the display that ctest gave the test, else
# $LINTROVE_SESSION, else the default one; see docs/testing.md), on
# its Xvfb, with its server. Outside one (a test executable listing its cases
# after it is built) it makes sure of the prefix first (tools/wine-prefix.sh)
# and runs with no display, so that the user's display is never touched.
set -eu

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../tools/lib/lintrove.sh" wine-run
lt_usage "usage: tools/wine-run.sh [--loader=LOADER] BUILD_DIR PROGRAM [ARGS...]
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

loader=wine
case ${1:-} in
  --loader=) lt_usage_error "--loader= names no loader" ;;
  --loader=*) loader=${1#--loader=}; shift ;;
  *) lt_no_option "$@" ;;
esac
if [ $# -lt 2 ]; then lt_usage_error "expected BUILD_DIR and PROGRAM"; fi
build=$1
shift
if [ ! -f "$build/CMakeCache.txt" ]; then
  lt_usage_error "'$build' is not a configured build tree (no CMakeCache.txt)"
fi
build=$(realpath -e -- "$build")
session=$(lt_session_folder "$build")
if [ -f "$session/session.env" ]; then
  # shellcheck source=/dev/null  # written by tools/wine-session.sh
  . "$session/session.env"
elif [ "$session" != "$build/wine" ]; then
  lt_die "the Wine session $session of $build is not running (tools/wine-session.sh start $build starts it)"
else
  lt_wine_env "$build/wine/prefix"
  "$(lt_root)/tools/wine-prefix.sh" "$WINEPREFIX" "$build/wine/wineboot.log" </dev/null >&2
  unset DISPLAY
fi

# The program's output passed on as it comes, and how it ended told, by
# tools/lib/wine_wait.py: a crash is never a pass, and a GoogleTest executable's
# exit code 0 only after its verdict (docs/wine.md, "A crash at exit").
exec "$(lt_python_path)" -I -S "$(lt_root)/tools/lib/wine_wait.py" "$loader" "$@"
