#!/usr/bin/env bash
set -euo pipefail

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../tools/lib/lintrove.sh" test
root=$(lt_root)
lt_usage "usage: tools/test.sh [--one-tree-at-a-time]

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
lt_no_arguments "$@"
build=$(lt_build_folder)
jobs=$(nproc)
run_start=$(date +%s)
lt_handle_interrupts

"$root/tools/install-deps.sh" test

# The trees as the presets describe them: tested, or built only (the same
# program and Win32 tests from a second compiler, so that the code stays plain
# for any Windows compiler); the Windows ones are tested under Wine.
all_trees=()
tested=()
declare -A kind
trees=$(lt_presets trees)
while read -r name tree_kind step; do
  all_trees+=("$name")
  kind[$name]=$tree_kind
  if [ "$step" = test ]; then tested+=("$name"); fi
done <<<"$trees"
if [ "${#tested[@]}" -eq 0 ]; then
  lt_die "CMakePresets.json names no tree to test: none of its workflow presets has a test step"
fi

# Configured side by side, each by its preset; a failure stops the run.
configure_one() {
  lt_configure "$build" "$1"
}
lt_side_by_side 0 configure_one : "${all_trees[@]}" || lt_die "the trees could not all be configured (the reasons above)"
lt_build_trees "$build" "${all_trees[@]}"

# wine_note TREE: which Wine runs a Windows tree's programs, for its heading
# and the verdict: the loader its configure found, and that Wine's version.
wine_note() {
  if [ "${kind[$1]:-}" != cross ]; then return 0; fi
  local loader version
  loader=$(lt_tree_loader "$build" "$1")
  version=$("$loader" --version 2>/dev/null) || version="unknown version"
  case $1 in
    # Where no wine32 can be installed beside wine64, wine64 runs the 32-bit
    # program itself (WoW64): say which.
    win32) echo "; run by $loader, $(lt_wine_for_32_bit)" ;;
    *) echo "; run by $loader, $version" ;;
  esac
}

# What each part's tests are run against, for the headings and the verdict.
describe() {
  local text note
  text=$(lt_presets text "$1")
  note=$(wine_note "$1")
  echo "$text$note"
}

# test_part PART: a part's tests, a step of its own: a tree's ctest (in the
# native tree, all but the commands', which are a part of their own). A
# Windows tree's Wine sessions belong to this step: it starts them before its
# ctest, which reads their list of displays as it starts, and stops them
# after it, also when it is interrupted (its ctest's fixture leaves them to
# it); while a soak or a picture command uses them, it waits for that run to
# end, saying so.
test_part() {
  local dir="$build/$1" tests
  if [ "$1" = commands ]; then
    # In the folder of the commands' tests, so that its ctest's records do not
    # meet the native tree's.
    tests=(ctest --test-dir "$build/native/tests/commands" --output-on-failure --no-tests=error -j "$jobs"
      -L commands)
  else
    tests=(ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs")
    if [ "$1" = native ]; then tests+=(-LE commands); fi
  fi
  if [ "${kind[$1]:-}" != cross ]; then exec "${tests[@]}"; fi
  lt_handle_interrupts
  lt_session_start "$dir"
  local status=0
  LINTROVE_SESSION_OWNER=$BASHPID lt_run_step "${tests[@]}" --resource-spec-file "$dir/wine/displays.json" ||
    status=$?
  lt_session_stop "$dir" || status=1
  return "$status"
}

# tested_part PART STATUS: a part whose tests have ended, however they ended.
failed=()
tested_part() {
  if [ "$side_by_side" = 1 ]; then cat "$build/$1.test.log"; fi
  if [ "$2" -ne 0 ]; then failed+=("$1"); fi
}

parts=("${tested[@]}" commands)
if [ "$side_by_side" = 1 ]; then
  # Each Windows tree has its own Xvfbs, prefixes and wineservers, so the
  # trees' tests never meet; within a tree, ctest gives each test that needs a
  # display one of the tree's displays.
  lt_say "testing ${parts[*]} side by side; each part's output: $build/<part>.test.log, shown when it is done"
  # log_part PART: a part's tests, their output to its log, headed with what
  # they run against (which Wine, for win32).
  log_part() {
    local log="$build/$1.test.log" heading
    heading=$(describe "$1")
    echo "== $1: $heading" >"$log"
    test_part "$1" >>"$log" 2>&1
  }
  lt_side_by_side --grace 60 0 log_part tested_part "${parts[@]}" || true
else
  # show_part PART: a part's tests, their output as it comes, under a heading.
  show_part() {
    local heading
    heading=$(describe "$1")
    echo "== $1: $heading"
    test_part "$1"
  }
  lt_side_by_side --grace 60 1 show_part tested_part "${parts[@]}" || true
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
  lt_say "what failed, from the tests' own output:"
  for part in "${failed[@]}"; do
    echo "== $part"
    what_failed "$part"
  done
  lt_say "end of what failed"
  for part in "${failed[@]}"; do
    description=$(describe "$part")
    echo "FAILED: $part: $description" >&2
  done
  exit 1
fi
