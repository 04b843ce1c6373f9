#!/usr/bin/env bash
# Runs a Windows program of a build tree under Wine, in that tree's prefix and,
# while a test session is up, on its Xvfb.
# Usage: wine-run.sh [--loader=LOADER] BUILD_DIR PROGRAM [ARGS...]
# LOADER: wine (the default) for a 32-bit program, wine64 for a 64-bit one.
set -eu
loader=wine
case $1 in --loader=*) loader=${1#--loader=}; shift ;; esac
build=$1
shift
if [ -f "$build/wine/session.env" ]; then
  . "$build/wine/session.env"
else
  . "$(dirname "$0")/wine-env.sh"
  wine_env "$build/wine/prefix"
fi
exec "$loader" "$@"
