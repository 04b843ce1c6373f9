#!/usr/bin/env bash
# The test wine_unmanaged_windows, which ctest runs once per Wine session
# before the in-process tests: it makes their executables run with unmanaged
# windows. With no window manager on the session's Xvfb nothing ever
# withdraws a managed window, and Wine waits two seconds for that at every
# hide and destroy. The in-process tests make and destroy a dialog per test,
# so their executables run with unmanaged windows (Wine's per-program setting;
# the program itself keeps the default).
set -euo pipefail

usage="usage: tests/win32/unmanaged_windows.sh WINE_RUN BUILD_DIR EXE_NAME...
Sets Wine's per-program Managed=N for each EXE_NAME (a file name such as
win32_tests.exe) in the prefix of the cross build tree BUILD_DIR, through its
emulator WINE_RUN (tools/wine-run.sh). Exit code 2 when the words are wrong."
command=unmanaged_windows
. "$(dirname "$0")/../../tools/lib/command.sh"
no_option "$@"
if [ $# -lt 3 ]; then usage_error "expected WINE_RUN, BUILD_DIR and at least one EXE_NAME"; fi
run=$1
build=$2
shift 2
if [ ! -f "$run" ] || [ ! -x "$run" ]; then usage_error "WINE_RUN '$run' is not a program"; fi
if [ ! -f "$build/CMakeCache.txt" ]; then usage_error "'$build' is not a configured build tree (no CMakeCache.txt)"; fi
for exe in "$@"; do
  case $exe in
    *.exe) ;;
    *) usage_error "'$exe' is not an executable's file name (NAME.exe)" ;;
  esac
done
for exe in "$@"; do
  "$run" "$build" reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe\\X11 Driver" \
    /v Managed /t REG_SZ /d N /f >/dev/null
done
