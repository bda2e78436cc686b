#!/usr/bin/env bash
# Ardour's DSP load with many instances of the plug-in while curve settings change, against
# Ardour's own compressor (ACE Compressor, a-comp) in the same loop: headless Ardour (ardour-lua,
# the Dummy engine) pinned with taskset to a few cores, COUNT mono tracks each running one
# instance, first with the settings left alone, then while a loop moves Color on the instances in
# turn, RATE changes a second in all (each one a table rebuild), then left alone again
# (tools/ardour/dsp-load.lua). Each build given is measured ROUNDS times, the builds and the
# reference interleaved round by round, and the table gives the median and the range of the
# rounds for each phase: Ardour's mean DSP load, its largest, and the worst and the mean of
# Ardour's per-instance process times.
#
# Usage: measure-ardour-load.sh [LABEL=]BUNDLE... (a .lv2 or .vst3 bundle folder each)
#   ORVO_CORES=2,3       the cores Ardour may use (default 2,3)
#   ORVO_ROUNDS=5        rounds (default 5)
#   ORVO_COUNT=64        tracks and instances (default 64)
#   ORVO_RATE=100        curve changes a second (default 100)
#   ORVO_SECONDS=10      seconds per phase (default 10)
# Not part of CI: the figures depend on the machine and on what else runs on it.
set -u

[ $# -ge 1 ] || { echo "usage: measure-ardour-load.sh [LABEL=]BUNDLE..." >&2; exit 2; }
cores=${ORVO_CORES:-2,3}
rounds=${ORVO_ROUNDS:-5}
count=${ORVO_COUNT:-64}
rate=${ORVO_RATE:-100}
seconds=${ORVO_SECONDS:-10}
here=$(cd "$(dirname "$0")" && pwd)
script=$here/ardour/dsp-load.lua
uri=https://orvo-audio.example/plugins/OrvoVedidizOredevodur

. "$here/ardour/checks.sh"
find_ardour_lua
scanner=$(newest /usr/lib/ardour*/ardour-vst3-scanner /usr/lib/*/ardour*/ardour-vst3-scanner)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# One HOME per build, so that each finds its own bundle under the same name.
labels=() kinds=() ids=()
n=0
for given in "$@"; do
  label=${given%%=*}
  bundle=${given#*=}
  [ "$label" = "$given" ] && label=build$((n + 1))
  bundle=$(cd "$bundle" 2>/dev/null && pwd) || { echo "no bundle folder: ${given#*=}" >&2; exit 2; }
  home=$root/home$n
  mkdir -p "$home/lv2" "$home/.vst3"
  case $bundle in
    *.lv2)
      ln -s "$bundle" "$home/lv2/OrvoVedidizOredevodur.lv2"
      kinds+=(LV2) ids+=("$uri") ;;
    *.vst3)
      ln -s "$bundle" "$home/.vst3/$(basename "$bundle")"
      [ -x "$scanner" ] || { echo "no ardour-vst3-scanner for $bundle" >&2; exit 2; }
      # Headless Ardour only reads the plug-in cache: scan as the GUI would.
      HOME=$home XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config \
        LD_LIBRARY_PATH="$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        timeout 60 "$scanner" -f "$home/.vst3/$(basename "$bundle")" >/dev/null 2>&1 ||
        { echo "the scanner failed on $bundle" >&2; exit 2; }
      kinds+=(VST3) ids+=("$(basename "$bundle" .vst3)") ;;
    *) echo "neither .lv2 nor .vst3: $bundle" >&2; exit 2 ;;
  esac
  labels+=("$label")
  n=$((n + 1))
done
# The reference: Ardour's own compressor, its Threshold moved the same way.
mkdir -p "$root/home$n"
labels+=(a-comp) kinds+=(LV2) ids+=(urn:ardour:a-comp)

results=$root/results
: >"$results"
for round in $(seq 1 "$rounds"); do
  for i in "${!labels[@]}"; do
    home=$root/home$i
    if [ "${labels[$i]}" = a-comp ]; then
      control=(Threshold -20 -10)
    else
      control=(Color 0.1 0.2)
    fi
    rm -rf "$root/session"
    HOME=$home XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config \
      LV2_PATH=$home/lv2:/usr/lib/lv2 \
      timeout -k 5 $((seconds * 3 + 150)) taskset -c "$cores" "$lua" -X -- "$script" "$root/session" \
      "${kinds[$i]}" "${ids[$i]}" "${control[@]}" "$count" "$rate" "$seconds" >"$root/log" 2>&1
    if ! grep -q '^dsp-load done' "$root/log"; then
      echo "round $round ${labels[$i]}: no result" >&2
      grep -E '^(FAIL|Error)' "$root/log" >&2
      continue
    fi
    sed -n "s/^phase /${labels[$i]} /p" "$root/log" >>"$results"
    echo "round $round ${labels[$i]}: $(grep -c '^phase ' "$root/log") phases" >&2
  done
done

# LABEL NAME: dsp mean M max X, instance worst max W us mean A us, C changes in S s
echo "cores $cores, $count instances, $rate changes/s, $seconds s per phase, $rounds rounds:"
echo "median (lowest-highest) of the rounds"
awk '
  { key = $1 " " $2; sub(/:$/, "", key)
    mean[key] = mean[key] " " $5; peak[key] = peak[key] " " $7
    worst[key] = worst[key] " " $11; avg[key] = avg[key] " " $14
    changes[key] = changes[key] " " $16
    if (!(key in seen)) { seen[key] = 1; order[++n] = key } }
  function stat(list,   v, k, i, j, t, m) {
    k = split(list, v, " ")
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    m = (k % 2) ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
    return sprintf("%g (%g-%g)", m, v[1], v[k])
  }
  END {
    printf "| %-26s | %-20s | %-20s | %-24s | %-20s | %-14s |\n", "build, phase", "DSP load mean %", "DSP load max %", "worst instance max us", "instance mean us", "changes"
    print "|---|---|---|---|---|---|"
    for (i = 1; i <= n; i++) { k = order[i]
      printf "| %-26s | %-20s | %-20s | %-24s | %-20s | %-14s |\n", k, stat(mean[k]), stat(peak[k]), stat(worst[k]), stat(avg[k]), stat(changes[k]) }
  }' "$results"
