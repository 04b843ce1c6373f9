#!/usr/bin/env bash
# The fuzz tests' runner, which ctest calls (raster_fuzz): runs a fuzzer for a
# bounded time with a fixed seed, starting from the committed seed corpus. New
# inputs go to a scratch corpus in the build tree, emptied first, so the
# committed corpus is only read and every run starts alike. Prints the number
# of executions; fails on any finding.
set -euo pipefail

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../../tools/lib/lintrove.sh" run-fuzzer
lt_usage "usage: tests/fuzz/run-fuzzer.sh FUZZER SEEDS SCRATCH SECONDS
Runs the libFuzzer program FUZZER for SECONDS seconds from the seed corpus in
the folder SEEDS; SCRATCH, a folder in the build tree's test folder (beside
its CTestTestfile.cmake), is emptied and receives the new inputs, SCRATCH.log
the fuzzer's output and SCRATCH-* what it finds. Exit code: the fuzzer's; 2
when the words are wrong."
lt_no_option "$@"
if [ $# -ne 4 ]; then lt_usage_error "expected FUZZER, SEEDS, SCRATCH and SECONDS"; fi
fuzzer=$1 seeds=$2 scratch=$3 seconds=$4
if [ ! -f "$fuzzer" ] || [ ! -x "$fuzzer" ]; then lt_usage_error "FUZZER '$fuzzer' is not a program"; fi
if [ ! -d "$seeds" ]; then lt_usage_error "SEEDS '$seeds' is not a folder"; fi
# The scratch folder is removed first: only ever one in a build tree's test folder.
if [ ! -f "$(dirname -- "$scratch")/CTestTestfile.cmake" ]; then
  lt_usage_error "SCRATCH '$scratch' does not lie in a build tree's test folder (no CTestTestfile.cmake beside it)"
fi
case $seconds in '' | *[!0123456789]*) lt_usage_error "SECONDS takes whole seconds, not '$seconds'" ;; esac

rm -rf "$scratch"
mkdir -p "$scratch"
log="$scratch.log"
status=0
"$fuzzer" -seed=1 -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 \
  -artifact_prefix="$scratch-" "$scratch" "$seeds" >"$log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
echo "$(basename "$fuzzer"): ${runs:-unknown} executions in ${seconds} s, exit status $status"
grep -E '^Done [0123456789]+ runs' "$log" || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  exit "$status"
fi
