#!/usr/bin/env bash
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
command=test
. "$root/tools/command.sh"
usage="usage: tools/test.sh

Builds everything and runs every test level: the native unit tests (plain and
under AddressSanitizer/UndefinedBehaviorSanitizer) and the bounded fuzz runs
once; then, for the 32-bit program (PE32, under wine) and the 64-bit one
(PE32+, under wine64), each in its own tree on an Xvfb of its own, the Win32
tests, the robustness suites, the end-to-end suite and the release archive;
then the project's commands themselves (tools/run.sh with and without a
display, and every command's help). Both programs and their Win32 tests are
also built with clang and lld (trees clang-win32, clang-win64), under the same
warnings, and not run. Installs first what building and testing need. Ends by
naming every part that failed; exit 1 if one did.

  -h, --help  this text

Environment:
  LINTROVE_BUILD  the build folder holding the trees native, asan, fuzz, win32,
                  win64, clang-win32, clang-win64 (default: build/ in the
                  checkout; a relative path is taken from the current
                  folder). Two runs in two build folders never meet."

no_arguments "$@"
build=$(build_folder "$root")
jobs=$(nproc)

# The tree whose Wine session is up: its ctest's cleanup does not run when the
# run is interrupted, so ours ends the session.
testing=
cleanup() {
  if [ -n "$testing" ]; then
    "$root/tools/wine-session.sh" stop "$build/$testing" &&
      say "stopped the Wine session of $testing (its Xvfb and wineserver)"
  fi
}
handle_interrupts

"$root/tools/install-deps.sh" test
. "$root/tools/build-trees.sh"

mkdir -p "$build"
configure "$build/native" -DCMAKE_BUILD_TYPE=Release
configure "$build/asan" -DCMAKE_BUILD_TYPE=Debug -DLINTROVE_SANITIZE=ON
configure "$build/fuzz" -DCMAKE_BUILD_TYPE=Debug -DLINTROVE_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
configure "$build/win32" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/mingw-i686.cmake"
configure "$build/win64" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/mingw-x86_64.cmake"
# Built only: the same program and Win32 tests from a second compiler, so that
# the code stays plain for any Windows compiler.
configure "$build/clang-win32" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/clang-mingw-i686.cmake"
configure "$build/clang-win64" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/clang-mingw-x86_64.cmake"
trees=(native asan fuzz win32 win64)
for tree in "${trees[@]}" clang-win32 clang-win64; do build_tree "$build/$tree"; done

# What each part's tests are run against, for the headings and the verdict.
describe() {
  case $1 in
    native) echo "native tests" ;;
    asan) echo "native tests under ASan/UBSan" ;;
    fuzz) echo "fuzz runs" ;;
    win32) echo "32-bit program (x86, PE32 under wine)" ;;
    win64) echo "64-bit program (x86-64, PE32+ under wine64)" ;;
    commands) echo "the commands: tools/run.sh with and without a display, every command's help" ;;
  esac
}

failed=()
for tree in "${trees[@]}"; do
  echo "== $tree: $(describe "$tree")"
  # A soak or a picture command using the tree's Wine session is waited for,
  # saying so, rather than stopped under its feet.
  case $tree in
    win32 | win64)
      if ! "$root/tools/wine-session.sh" wait "$build/$tree"; then failed+=("$tree"); continue; fi
      testing=$tree ;;
  esac
  run_step ctest --test-dir "$build/$tree" --output-on-failure -j "$jobs" || failed+=("$tree")
  testing=
done
echo "== commands: $(describe commands)"
run_step python3 "$root/tests/commands/test_commands.py" --build "$build" || failed+=(commands)
if [ "${#failed[@]}" -gt 0 ]; then
  for tree in "${failed[@]}"; do echo "FAILED: $tree: $(describe "$tree")" >&2; done
  exit 1
fi
