#!/usr/bin/env bash
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
command=test
. "$root/tools/lib/command.sh"
usage="usage: tools/test.sh [--one-tree-at-a-time]

Builds everything and runs every test level: the native unit tests (plain and
under AddressSanitizer/UndefinedBehaviorSanitizer) and the bounded fuzz runs;
for the 32-bit program (PE32, under wine) and the 64-bit one (PE32+, under
wine64), each in its own tree with Wine sessions of its own, the Win32 tests,
the robustness suites, the end-to-end suite and the release archive; and the
project's commands themselves (tools/run.sh with and without a display, and
every command's help). Both programs and their Win32 tests are also built with
clang and lld (trees clang-win32, clang-win64), under the same warnings, and
not run. The trees and what each holds are the presets' (CMakePresets.json):
each tree is configured by its preset and tested by its ctest.

The trees are built side by side, sharing one budget of as many jobs as there
are cores (nproc); then every tree's tests and the commands' tests run side by
side, each part's output going to BUILD/<part>.test.log and shown when that
part is done. In a Windows tree the tests that need a display run side by
side too, each on a display of its own (one Wine session per two cores, at
least 2; see docs/testing.md). Installs first what building and testing need.
Ends by naming every part that failed; exit 1 if one did.

  --one-tree-at-a-time  test one part after the other, its output shown as it
                        comes (slower)
  -h, --help            this text

Environment:
  LINTROVE_BUILD     the build folder holding the trees native, asan, fuzz,
                     win32, win64, clang-win32, clang-win64 (default: build/ in
                     the checkout; a relative path is taken from the current
                     folder). Two runs in two build folders never meet.
  LINTROVE_DISPLAYS  how many displays each Windows tree's tests share
                     (default: one per two cores, at least 2, at most 8)"

side_by_side=1
case ${1:-} in
  --one-tree-at-a-time) side_by_side=0; shift ;;
esac
no_arguments "$@"
build=$(build_folder "$root")
jobs=$(nproc)
run_start=$(date +%s)
# The Windows trees whose sessions may be up: their ctest's cleanup does not
# run when the run is interrupted, so ours ends their Wine sessions.
testing=()
cleanup() {
  local tree
  for tree in "${testing[@]}"; do
    "$root/tools/wine-session.sh" stop "$build/$tree" &&
      say "stopped the Wine sessions of $tree (their Xvfb and wineserver)"
  done
}
handle_interrupts

"$root/tools/install-deps.sh" test
. "$root/tools/lib/build-trees.sh"
. "$root/tools/lib/wine-env.sh"

# The trees as the presets describe them: tested, or built only (the same
# program and Win32 tests from a second compiler, so that the code stays plain
# for any Windows compiler); the Windows ones are tested under Wine.
all_trees=()
tested=()
declare -A kind
while read -r name tree_kind step; do
  all_trees+=("$name")
  kind[$name]=$tree_kind
  if [ "$step" = test ]; then tested+=("$name"); fi
done < <(presets_query trees)
if [ "${#tested[@]}" -eq 0 ]; then
  say "CMakePresets.json names no tree to test (its workflow presets)"
  exit 1
fi

# Configured side by side, each by its preset; a failure stops the run.
configuring=()
for tree in "${all_trees[@]}"; do
  start_step bash -c 'root=$1 build=$2 command=$3; . "$root/tools/lib/build-trees.sh"; configure "$4"' configure \
    "$root" "$build" "$command" "$tree"
  configuring+=("$step_pid")
done
for pid in "${configuring[@]}"; do wait_step "$pid" || exit 1; done
build_trees "${all_trees[@]}"

# wine_note TREE: which Wine runs a Windows tree's programs, for its heading
# and the verdict: the loader its configure found, and that Wine's version.
wine_note() {
  if [ "${kind[$1]:-}" != cross ]; then return 0; fi
  local loader version
  loader=$(tree_loader "$1")
  version=$("$loader" --version 2>/dev/null || echo "unknown version")
  case $1 in
    # Where no wine32 can be installed beside wine64, wine64 runs the 32-bit
    # program itself (WoW64): say which.
    win32) echo "; run by $loader, $(wine_for_32_bit)" ;;
    *) echo "; run by $loader, $version" ;;
  esac
}

# What each part's tests are run against, for the headings and the verdict.
describe() {
  echo "$(tree_text "$1")$(wine_note "$1")"
}

# part_tests PART: sets $tests to the command of that part's tests: a tree's
# ctest (in the native tree, all but the commands', which are a part of their
# own), a Windows tree's after its Wine sessions are started, on their
# displays.
part_tests() {
  local dir="$build/$1"
  if [ "$1" = commands ]; then
    # In the folder of the commands' tests, so that its ctest's records do not
    # meet the native tree's.
    tests=(ctest --test-dir "$build/native/tests/commands" --output-on-failure --no-tests=error -j "$jobs"
      -L commands)
    return 0
  fi
  tests=(ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs")
  if [ "$1" = native ]; then tests+=(-LE commands); fi
  if [ "${kind[$1]}" = cross ]; then
    # The tree's Wine sessions belong to this run: started before its ctest,
    # which reads the list of displays when it starts, found up by its
    # fixture, and stopped by it and, whatever happens, by our cleanup.
    tests=(env "LINTROVE_SESSION_OWNER=$$" bash -c '"$1" start "$2" && shift 2 && exec "$@"' start-sessions
      "$root/tools/wine-session.sh" "$dir" "${tests[@]}" --resource-spec-file "$dir/wine/displays.json")
  fi
}

failed=()
# session_free TREE: a soak or a picture command using a Windows tree's Wine
# sessions is waited for, saying so, rather than stopped under its feet; fails,
# and marks the tree failed, when it does not end in time.
session_free() {
  if [ "${kind[$1]:-}" != cross ]; then return 0; fi
  if "$root/tools/wine-session.sh" wait "$build/$1"; then return 0; fi
  failed+=("$1")
  return 1
}
set_testing() {  # TREE on|off
  if [ "${kind[$1]:-}" != cross ]; then return 0; fi
  local kept=() tree
  for tree in "${testing[@]}"; do
    if [ "$tree" != "$1" ]; then kept+=("$tree"); fi
  done
  testing=("${kept[@]}")
  if [ "$2" = on ]; then testing+=("$1"); fi
}
# part_done PART: once a Windows tree's tests have ended, however they ended,
# its sessions are.
part_done() {
  if [ "${kind[$1]:-}" != cross ]; then return 0; fi
  "$root/tools/wine-session.sh" stop "$build/$1" || failed+=("$1")
  set_testing "$1" off
}

parts=("${tested[@]}" commands)
if [ "$side_by_side" = 1 ]; then
  # Each Windows tree has its own Xvfbs, prefixes and wineservers, so the
  # trees' tests never meet; within a tree, ctest gives each test that needs a
  # display one of the tree's displays.
  say "testing ${parts[*]} side by side; each part's output: $build/<part>.test.log, shown when it is done"
  declare -A step_part
  for part in "${parts[@]}"; do
    if ! session_free "$part"; then continue; fi
    set_testing "$part" on
    part_tests "$part"
    # The log's heading says what its tests run against (which Wine, for win32).
    echo "== $part: $(describe "$part")" >"$build/$part.test.log"
    start_step "${tests[@]}" >>"$build/$part.test.log" 2>&1
    step_part[$step_pid]=$part
  done
  while [ "${#side_steps[@]}" -gt 0 ]; do
    status=0
    wait_any_step || status=$?
    part=${step_part[$step_pid]}
    part_done "$part"
    cat "$build/$part.test.log"
    if [ "$status" -ne 0 ]; then failed+=("$part"); fi
  done
else
  for part in "${parts[@]}"; do
    echo "== $part: $(describe "$part")"
    if ! session_free "$part"; then continue; fi
    set_testing "$part" on
    part_tests "$part"
    run_step "${tests[@]}" || failed+=("$part")
    part_done "$part"
  done
fi
# what_failed PART: the failed tests of a part, each with the end of its own
# output, from its ctest's record (a part that failed before its tests ran has
# none, or an older one, which is not shown).
what_failed() {
  local record="$build/$1/Testing/Temporary/LastTest.log"
  if [ "$1" = commands ]; then record="$build/native/tests/commands/Testing/Temporary/LastTest.log"; fi
  if [ -f "$record" ] && [ "$(stat -c %Y "$record")" -ge "$run_start" ]; then
    awk -f "$root/tools/lib/failed-tests.awk" "$record"
    echo "   (the whole record: $record)"
  else
    echo "   no tests of this run were recorded: see $build/$1.test.log"
  fi
}
if [ "${#failed[@]}" -gt 0 ]; then
  say "what failed, from the tests' own output:"
  for part in "${failed[@]}"; do
    echo "== $part"
    what_failed "$part"
  done
  say "end of what failed"
  for part in "${failed[@]}"; do echo "FAILED: $part: $(describe "$part")" >&2; done
  exit 1
fi
