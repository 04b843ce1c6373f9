#!/usr/bin/env bash
# Runs a Windows program of a build tree under Wine, in that tree's prefix and,
# while a test session is up, on its Xvfb.  Usage: wine-run.sh BUILD_DIR PROGRAM [ARGS...]
set -eu
build=$1
shift
export WINEPREFIX="$build/wine/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml='
if [ -f "$build/wine/session.env" ]; then
  . "$build/wine/session.env"
fi
exec wine "$@"
