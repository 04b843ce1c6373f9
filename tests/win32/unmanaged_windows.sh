#!/usr/bin/env bash
# With no window manager on the session's Xvfb nothing ever withdraws a managed
# window, and Wine waits two seconds for that at every hide and destroy. The
# in-process tests make and destroy a dialog per test, so their executables run
# with unmanaged windows (Wine's per-program setting; the program itself keeps
# the default).  Usage: unmanaged_windows.sh WINE_RUN BUILD_DIR EXE_NAME...
set -euo pipefail
run=$1
build=$2
shift 2
for exe in "$@"; do
  "$run" "$build" reg add "HKCU\\Software\\Wine\\AppDefaults\\$exe\\X11 Driver" \
    /v Managed /t REG_SZ /d N /f >/dev/null
done
