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

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../../tools/lib/lintrove.sh" unmanaged_windows
lt_usage "usage: tests/win32/unmanaged_windows.sh WINE_RUN BUILD_DIR EXE_NAME...
Sets Wine's per-program Managed=N for each EXE_NAME (a file name such as
win32_tests.exe) in the prefix of every running Wine session of the cross
build tree BUILD_DIR, through its emulator WINE_RUN (tools/wine-run.sh). Exit
code 2 when the words are wrong."
lt_no_option "$@"
if [ $# -lt 3 ]; then lt_usage_error "expected WINE_RUN, BUILD_DIR and at least one EXE_NAME"; fi
run=$1
build=$2
shift 2
if [ ! -f "$run" ] || [ ! -x "$run" ]; then lt_usage_error "WINE_RUN '$run' is not a program"; fi
if [ ! -f "$build/CMakeCache.txt" ]; then lt_usage_error "'$build' is not a configured build tree (no CMakeCache.txt)"; fi
for exe in "$@"; do
  case $exe in
    *.exe) ;;
    *) lt_usage_error "'$exe' is not an executable's file name (NAME.exe)" ;;
  esac
done
# Whatever display ctest gave this test, each session is named here.
unset CTEST_RESOURCE_GROUP_COUNT

exes=("$@")

# set_in SESSION: the setting for each executable, in that session's prefix.
set_in() {
  local exe
  for exe in "${exes[@]}"; do
    LINTROVE_SESSION=$1 "$run" "$build" reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe\\X11 Driver" \
      /v Managed /t REG_SZ /d N /f >/dev/null || return 1
  done
}
failed=()
set_or_not() {  # SESSION STATUS
  if [ "$2" -ne 0 ]; then failed+=("$1"); fi
}

sessions=(default)
for folder in "$build"/wine/sessions/*/; do
  if [ -f "$folder/session.env" ]; then sessions+=("$(basename "$folder")"); fi
done
lt_handle_interrupts
lt_side_by_side 0 set_in set_or_not "${sessions[@]}" ||
  lt_die "could not set unmanaged windows in the Wine sessions ${failed[*]} of $build"
