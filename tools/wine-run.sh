#!/usr/bin/env bash
# Runs a Windows program of a build tree under Wine, in that tree's prefix: the
# build tree's emulator (CMAKE_CROSSCOMPILING_EMULATOR). While a test session
# is up it runs on the session's Xvfb, with its server ($LINTROVE_SESSION names
# one of the tree's further sessions, as tools/lib/wine-env.sh looks it up).
# Outside one (a test executable listing its cases after it is built) it makes
# sure of the prefix first (tools/wine-prefix.sh) and runs with no display, so
# that the user's display is never touched.
# Usage: wine-run.sh [--loader=LOADER] BUILD_DIR PROGRAM [ARGS...]
# LOADER: wine (the default) for a 32-bit program, wine64 for a 64-bit one.
set -eu
loader=wine
case $1 in --loader=*) loader=${1#--loader=}; shift ;; esac
build=$1
shift
tools=$(dirname "$0")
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
