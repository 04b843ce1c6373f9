#!/usr/bin/env bash
# Runs a Windows program of a build tree under Wine, in that tree's prefix: the
# build tree's emulator (CMAKE_CROSSCOMPILING_EMULATOR). While the tree's test
# sessions are up it runs in the one this process is to use (the display that
# ctest gave the test, else $LINTROVE_SESSION, else the default one; see
# tools/lib/wine-sessions.sh), on its Xvfb, with its server. Outside one (a test
# executable listing its cases after it is built) it makes sure of the prefix
# first (tools/wine-prefix.sh) and runs with no display, so that the user's
# display is never touched.
# Usage: wine-run.sh [--loader=LOADER] BUILD_DIR PROGRAM [ARGS...]
# LOADER: wine (the default) for a 32-bit program, wine64 for a 64-bit one.
set -eu
loader=wine
case $1 in --loader=*) loader=${1#--loader=}; shift ;; esac
build=$1
shift
tools=$(dirname "$0")
. "$tools/lib/wine-sessions.sh"
session=$(session_folder "$build")
if [ -f "$session/session.env" ]; then
  . "$session/session.env"
elif [ "$session" != "$build/wine" ]; then
  echo "wine-run: the Wine session $session of $build is not running (tools/wine-session.sh start $build" \
    "starts it)" >&2
  exit 1
else
  . "$tools/lib/wine-env.sh"
  wine_env "$build/wine/prefix"
  "$tools/wine-prefix.sh" "$WINEPREFIX" "$build/wine/wineboot.log" </dev/null >&2
  unset DISPLAY
fi
exec "$loader" "$@"
