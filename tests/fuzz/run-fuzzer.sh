#!/usr/bin/env bash
# Runs a fuzzer for a bounded time with a fixed seed, starting from the
# committed seed corpus. New inputs go to a scratch corpus in the build tree,
# emptied first, so the committed corpus is only read and every run starts
# alike. Prints the number of executions; fails on any finding.
set -euo pipefail

fuzzer=$1 seeds=$2 scratch=$3 seconds=$4

rm -rf "$scratch"
mkdir -p "$scratch"
log="$scratch.log"
status=0
"$fuzzer" -seed=1 -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 \
  -artifact_prefix="$scratch-" "$scratch" "$seeds" >"$log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
echo "$(basename "$fuzzer"): ${runs:-unknown} executions in ${seconds} s, exit status $status"
grep -E '^Done [0-9]+ runs' "$log" || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  exit "$status"
fi
