#!/usr/bin/env bash
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
command=test
. "$root/tools/lib/command.sh"
usage="usage: tools/test.sh [--one-tree-at-a-time]

Builds everything and runs every test level: the native unit tests (plain and
under AddressSanitizer/UndefinedBehaviorSanitizer) and the bounded fuzz runs;
for the 32-bit program (PE32, under wine) and the 64-bit one (PE32+, under
wine64), each in its own tree on an Xvfb of its own, the Win32 tests, the
robustness suites, the end-to-end suite and the release archive; then the
project's commands themselves (tools/run.sh with and without a display, and
every command's help). Both programs and their Win32 tests are also built
with clang and lld (trees clang-win32, clang-win64), under the same warnings,
and not run. Each tree is configured by its preset (CMakePresets.json) and
tested by its ctest; the trees' tests run side by side, each tree's output
going to BUILD/<tree>.test.log and shown when that tree is done. Installs
first what building and testing need. Ends by naming every part that failed;
exit 1 if one did.

  --one-tree-at-a-time  test one tree after the other, its output shown as it
                        comes (slower: a Windows tree spends most of its time
                        on tests that take its display one at a time)
  -h, --help            this text

Environment:
  LINTROVE_BUILD  the build folder holding the trees native, asan, fuzz, win32,
                  win64, clang-win32, clang-win64 (default: build/ in the
                  checkout; a relative path is taken from the current
                  folder). Two runs in two build folders never meet."

side_by_side=1
case ${1:-} in
  --one-tree-at-a-time) side_by_side=0; shift ;;
esac
no_arguments "$@"
build=$(build_folder "$root")
jobs=$(nproc)

# The Windows trees whose tests are running: their ctest's cleanup does not run
# when the run is interrupted, so ours ends their Wine sessions.
testing=()
cleanup() {
  local tree
  for tree in "${testing[@]}"; do
    "$root/tools/wine-session.sh" stop "$build/$tree" &&
      say "stopped the Wine session of $tree (its Xvfb and wineserver)"
  done
}
handle_interrupts

"$root/tools/install-deps.sh" test
. "$root/tools/lib/build-trees.sh"
. "$root/tools/lib/wine-env.sh"

trees=(native asan fuzz win32 win64)
# Built only: the same program and Win32 tests from a second compiler, so that
# the code stays plain for any Windows compiler.
built_only=(clang-win32 clang-win64)
for tree in "${trees[@]}" "${built_only[@]}"; do configure "$tree"; done
for tree in "${trees[@]}" "${built_only[@]}"; do build_tree "$tree"; done

# What each part's tests are run against, for the headings and the verdict.
describe() {
  case $1 in
    native) echo "native tests" ;;
    asan) echo "native tests under ASan/UBSan" ;;
    fuzz) echo "fuzz runs" ;;
    win32) echo "32-bit program (x86, PE32 under $(wine_for_32_bit))" ;;
    win64) echo "64-bit program (x86-64, PE32+ under wine64)" ;;
    commands) echo "the commands: tools/run.sh with and without a display, every command's help" ;;
  esac
}

# tree_tests TREE: sets $tests to the ctest command of that tree's tests (in the
# native tree, all but the commands', which run last).
tree_tests() {
  tests=(ctest --test-dir "$build/$1" --output-on-failure --no-tests=error -j "$jobs")
  if [ "$1" = native ]; then tests+=(-LE commands); fi
}

failed=()
# session_free TREE: a soak or a picture command using a Windows tree's Wine
# session is waited for, saying so, rather than stopped under its feet; fails,
# and marks the tree failed, when it does not end in time.
session_free() {
  case $1 in win32 | win64) ;; *) return 0 ;; esac
  if "$root/tools/wine-session.sh" wait "$build/$1"; then return 0; fi
  failed+=("$1")
  return 1
}
set_testing() {  # TREE on|off
  case $1 in win32 | win64) ;; *) return 0 ;; esac
  local kept=() tree
  for tree in "${testing[@]}"; do
    if [ "$tree" != "$1" ]; then kept+=("$tree"); fi
  done
  testing=("${kept[@]}")
  if [ "$2" = on ]; then testing+=("$1"); fi
}
if [ "$side_by_side" = 1 ]; then
  # Each Windows tree has its own Xvfb, prefix and wineserver, so the trees'
  # tests never meet; within a tree, ctest keeps the tests that share its
  # display one at a time.
  say "testing the trees ${trees[*]} side by side; each tree's output: $build/<tree>.test.log, shown when it is done"
  declare -A steps
  for tree in "${trees[@]}"; do
    if ! session_free "$tree"; then steps[$tree]=; continue; fi
    set_testing "$tree" on
    tree_tests "$tree"
    # The log's heading says what its tests run against (which Wine, for win32).
    echo "== $tree: $(describe "$tree")" >"$build/$tree.test.log"
    start_step "${tests[@]}" >>"$build/$tree.test.log" 2>&1
    steps[$tree]=$step_pid
  done
  for tree in "${trees[@]}"; do
    if [ -z "${steps[$tree]}" ]; then continue; fi
    status=0
    wait_step "${steps[$tree]}" || status=$?
    set_testing "$tree" off
    cat "$build/$tree.test.log"
    if [ "$status" -ne 0 ]; then failed+=("$tree"); fi
  done
else
  for tree in "${trees[@]}"; do
    echo "== $tree: $(describe "$tree")"
    if ! session_free "$tree"; then continue; fi
    set_testing "$tree" on
    tree_tests "$tree"
    run_step "${tests[@]}" || failed+=("$tree")
    set_testing "$tree" off
  done
fi
echo "== commands: $(describe commands)"
run_step ctest --test-dir "$build/native" --output-on-failure --no-tests=error -j "$jobs" -L commands ||
  failed+=(commands)
if [ "${#failed[@]}" -gt 0 ]; then
  for tree in "${failed[@]}"; do echo "FAILED: $tree: $(describe "$tree")" >&2; done
  exit 1
fi
