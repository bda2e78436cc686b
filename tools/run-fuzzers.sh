#!/usr/bin/env bash
# Runs the libFuzzer targets of the fuzz preset for SECONDS each (default 30), starting from
# the corpus in tests/fuzz/corpus (conversion_stereo, the stereo module, from conversion's). New inputs go to a scratch folder, never into the repository;
# a failing input is kept in build-fuzz/ (crash-*, leak-*, ...). Prints the executions per
# second of each target. Build first: cmake --preset fuzz && cmake --build --preset fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The targets at once, sharing the cores there are.
fuzz() { # target
  local target=$1 log="$scratch/$1.log"
  mkdir -p "$scratch/$target"
  build-fuzz/tests/fuzz/orvo_fuzz_$target -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ "$scratch/$target" "tests/fuzz/corpus/${target%_stereo}" >"$log" 2>&1
}
targets=(state conversion conversion_stereo)
pids=()
for target in "${targets[@]}"; do
  fuzz "$target" &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log="$scratch/$target.log"
  if ! wait "${pids[$i]}"; then
    tail -n 60 "$log"
    echo "fuzz target $target failed" >&2
    failed=1
    continue
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
  echo "fuzz $target: $runs executions in ${seconds} s, $rate per second"
done
exit "$failed"
