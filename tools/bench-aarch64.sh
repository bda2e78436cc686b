#!/usr/bin/env bash
# The aarch64 module's cost per sample under qemu against the floors built for aarch64, in one
# run pinned to one core: the module driven through its real process() by the test host's
# vtables (bench/module: Process64, Process32) on the benchmark's signal, block size and the
# floor's settings, beside floor.cpp's staged and fused loops on the same signal and block size,
# ROUNDS rounds, the two programs taking turns to go first. Under emulation the times are the
# emulator's: only the ratios mean anything. Prints each ratio's median and its spread (lowest
# and highest round).
#   tools/bench-aarch64.sh [ROUNDS] [BLOCK]   (default 9 rounds, blocks of 512; BLOCK 32, 64 or 512)
#   ORVO_BENCH_CPU=N         the core to pin to (default 2)
#   ORVO_FLOOR_SOURCE=FILE   the floor's source (default ../shared/bench/floor.cpp beside this
#                            tree), built with aarch64-linux-gnu-g++ -std=c++20 -O2
#                            -ffp-contract=off; without it only the benchmark's own copies of the
#                            floor loops (FloorStaged, FloorFused) are measured
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rounds=${1:-9}
block=${2:-512}
cpu=${ORVO_BENCH_CPU:-2}
floor_source=${ORVO_FLOOR_SOURCE:-$root/../shared/bench/floor.cpp}

ORVO_AARCH64_INSTALL_ONLY=1 ORVO_AARCH64_EXTRA_PACKAGES=libbenchmark-dev:arm64 \
  bash tools/build-aarch64.sh
cmake --preset aarch64-bench >/dev/null
cmake --build --preset aarch64-bench

out=$root/build-aarch64-bench/speed
mkdir -p "$out"
bench=$root/build-aarch64-bench/bench/module/orvo_bench_module
run() { taskset -c "$cpu" "$root/tools/qemu-run.sh" "$@"; }
run "$bench" --write-signal "$out/signal.f64"

have_floor=0
if [ -f "$floor_source" ]; then
  # floor.cpp sets the x86 control register in its denormal mode only, which this run does not
  # use; for aarch64 the two functions stand on FPCR.FZ.
  mkdir -p "$out/shim"
  cat >"$out/shim/xmmintrin.h" <<'HEADER'
#pragma once
static inline unsigned long long orvoFpcr(void)
{
    unsigned long long v;
    __asm__ volatile("mrs %0, fpcr" : "=r"(v));
    return v;
}
static inline unsigned _mm_getcsr(void) { return (orvoFpcr() >> 24 & 1) ? 0x8040u : 0u; }
static inline void _mm_setcsr(unsigned c)
{
    unsigned long long v = orvoFpcr();
    v = (c & 0x8040u) ? (v | 1ull << 24) : (v & ~(1ull << 24));
    __asm__ volatile("msr fpcr, %0" : : "r"(v));
}
HEADER
  : >"$out/shim/pmmintrin.h"
  aarch64-linux-gnu-g++ -std=c++20 -O2 -ffp-contract=off -I "$out/shim" "$floor_source" \
    -o "$out/floor"
  have_floor=1
else
  echo "no $floor_source: the benchmark's own floor loops only"
fi

# One line per round: floor.cpp's staged and fused CPU ns/sample (median of its passes), then
# the benchmark's FloorStaged, FloorFused, Process64 and Process32 ns/sample.
rows=$out/rounds.txt
: >"$rows"
floor_round() {
  if [ "$have_floor" = 1 ]; then
    run "$out/floor" blk "$out/signal.f64" "$block" 5 |
      awk '$1 == "floor" && ($2 == "staged" || $2 == "fused") {
             for (i = 1; i <= NF; ++i) if ($i == "cpu") printf "%s ", $(i + 4) }'
  else
    printf 'nan nan '
  fi
}
bench_round() {
  run "$bench" --benchmark_filter="^(FloorStaged|FloorFused|Process64|Process32)/$block\$" \
    --benchmark_enable_random_interleaving=true --benchmark_out="$out/round.csv" \
    --benchmark_out_format=csv >/dev/null 2>"$out/round.err"
  awk -F, '{ gsub(/"/, "") }
           $1 == "name" { for (i = 1; i <= NF; ++i) if ($i == "ns_per_sample") c = i; next }
           c { v[$1] = $c * 1e9 }
           END { printf "%s %s %s %s", v["FloorStaged/'"$block"'"], v["FloorFused/'"$block"'"],
                        v["Process64/'"$block"'"], v["Process32/'"$block"'"] }' "$out/round.csv"
}
for ((r = 1; r <= rounds; ++r)); do
  if ((r % 2)); then
    f=$(floor_round)
    b=$(bench_round)
  else
    b=$(bench_round)
    f=$(floor_round)
  fi
  echo "$f$b" >>"$rows"
  echo "round $r: floor.cpp staged, fused; bench staged, fused, Process64, Process32 (ns/sample): $f$b"
done

# median (lowest .. highest) of column a over column b
ratio() { # label a b
  awk -v a="$2" -v b="$3" '{ print $a / $b }' "$rows" | sort -g |
    awk -v label="$1" '{ v[NR] = $1 } END { printf "%-44s %6.3f  (%.3f .. %.3f, %d rounds)\n",
                                            label, v[int((NR + 1) / 2)], v[1], v[NR], NR }'
}
echo
echo "aarch64 under qemu, blocks of $block, core $cpu: ratio (median, lowest .. highest round)"
if [ "$have_floor" = 1 ]; then
  ratio "Process64 / floor.cpp staged" 5 1
  ratio "Process64 / floor.cpp fused" 5 2
  ratio "Process32 / floor.cpp staged" 6 1
  ratio "Process32 / floor.cpp fused" 6 2
  ratio "bench's staged loop / floor.cpp staged" 3 1
  ratio "bench's fused loop / floor.cpp fused" 4 2
fi
ratio "Process64 / bench's staged loop" 5 3
ratio "Process64 / bench's fused loop" 5 4
ratio "Process32 / Process64" 6 5
