#!/usr/bin/env bash
# Runs both libFuzzer targets of the fuzz preset for SECONDS each (default 30), starting from
# the corpus in tests/fuzz/corpus. New inputs go to a scratch folder, never into the repository;
# a failing input is kept in build-fuzz/ (crash-*, leak-*, ...). Prints the executions per
# second of each target. Build first: cmake --preset fuzz && cmake --build --preset fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

for target in state conversion; do
  mkdir -p "$scratch/$target"
  log="$scratch/$target.log"
  if ! build-fuzz/tests/fuzz/orvo_fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix=build-fuzz/ "$scratch/$target" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz target $target failed" >&2
    exit 1
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
  echo "fuzz $target: $runs executions in ${seconds} s, $rate per second"
done
