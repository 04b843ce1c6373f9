#!/usr/bin/env bash
# The test wine_unmanaged_windows, which ctest runs once the tree's Wine
# sessions are up, before the in-process tests: it makes their executables run
# with unmanaged windows, in every session of the tree that runs, side by side.
# With no window manager on a session's Xvfb nothing ever withdraws a managed
# window, and Wine waits two seconds for that at every hide and destroy. The
# in-process tests make and destroy a dialog per test, so their executables run
# with unmanaged windows (Wine's per-program setting; the program itself keeps
# the default).
set -euo pipefail

usage="usage: tests/win32/unmanaged_windows.sh WINE_RUN BUILD_DIR EXE_NAME...
Sets Wine's per-program Managed=N for each EXE_NAME (a file name such as
win32_tests.exe) in the prefix of every running Wine session of the cross
build tree BUILD_DIR, through its emulator WINE_RUN (tools/wine-run.sh). Exit
code 2 when the words are wrong."
command=unmanaged_windows
. "$(dirname "$0")/../../tools/lib/command.sh"
. "$(dirname "$0")/../../tools/lib/wine-sessions.sh"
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
# Whatever display ctest gave this test, each session is named here.
unset CTEST_RESOURCE_GROUP_COUNT

# set_in SESSION EXE_NAME...: the setting for each executable, in that session's prefix.
set_in() {
  local session=$1 exe
  shift
  for exe in "$@"; do
    LINTROVE_SESSION=$session "$run" "$build" reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe\\X11 Driver" \
      /v Managed /t REG_SZ /d N /f >/dev/null || return 1
  done
}

sessions=(default)
for folder in "$build"/wine/sessions/*/; do
  if [ -f "$folder/session.env" ]; then sessions+=("$(basename "$folder")"); fi
done
pids=()
for session in "${sessions[@]}"; do
  set_in "$session" "$@" &
  pids+=("$!")
done
failed=()
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed+=("${sessions[$i]}")
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "unmanaged_windows: could not set unmanaged windows in the Wine sessions ${failed[*]} of $build" >&2
  exit 1
fi
