#!/usr/bin/env bash
# With no window manager on a session's Xvfb nothing ever withdraws a managed
# window, and Wine waits two seconds for that at every hide and destroy. The
# in-process tests make and destroy a dialog per test, so their executables run
# with unmanaged windows (Wine's per-program setting; the program itself keeps
# the default), in every Wine session of the tree that runs, side by side.
# Usage: unmanaged_windows.sh WINE_RUN BUILD_DIR EXE_NAME...
set -euo pipefail
run=$1
build=$2
shift 2
. "$(dirname "$0")/../../tools/lib/wine-sessions.sh"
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
