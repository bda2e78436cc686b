#!/usr/bin/env bash
# Loads and runs the built VST3 bundle in Ardour itself, headless: with
# ardour-lua and the Dummy audio engine it creates a session, puts the plug-in
# on a mono track fed with a -18 dBFS sine, rolls the transport, sets and
# reads back parameters while the engine processes, measures the track's
# level, checks that Ardour shows factory preset 0 after insert, lists both
# factory presets and loads "Parallel Compression" through its preset API
# (shown and heard), then saves, closes and reloads the session and checks
# that it shows and sounds the same (tools/ardour/session-check.lua).
# Ardour's render of a test signal through the track (a bounce with
# processing) after the reload must be its render before saving, bit for
# bit (read with sox). Given the stereo bundle and orvo-render, the reloaded
# session also puts the stereo plug-in on a stereo track, where Ardour must run
# one instance with two inputs and two outputs, and its render of a stereo test
# signal must be orvo-render's render of the same signal through the stereo
# bundle, bit for bit. Everything lives in a throwaway folder used as HOME.
#
# Usage: check-ardour-session.sh PATH/OrvoVedidizOredevodur.vst3
#          [PATH/OrvoVedidizOredevodurStereo.vst3 PATH/orvo-render PATH/orvo-frames]
# Exit status: 0 all found as expected, 1 something is wrong, 77 no
# ardour-lua or no VST3 scanner installed (the test is then skipped).
# ARDOUR_LUA and ARDOUR_VST3_SCANNER may name the programs.
set -u

bundle=${1:?usage: check-ardour-session.sh BUNDLE.vst3}
bundle=$(cd "$bundle" 2>/dev/null && pwd) || { echo "no bundle folder: $1" >&2; exit 1; }
name=$(basename "$bundle" .vst3)
stereo_bundle=""
render=""
frames=""
if [ $# -ge 4 ]; then
  stereo_bundle=$(cd "$2" 2>/dev/null && pwd) || { echo "no bundle folder: $2" >&2; exit 1; }
  render=$3
  frames=$4
  [ -x "$render" ] || { echo "no orvo-render: $render" >&2; exit 1; }
  [ -x "$frames" ] || { echo "no orvo-frames: $frames" >&2; exit 1; }
fi
script=$(cd "$(dirname "$0")" && pwd)/ardour/session-check.lua

. "$(dirname "$script")/checks.sh"
find_ardour_lua
scanner=${ARDOUR_VST3_SCANNER:-$(newest /usr/lib/ardour*/ardour-vst3-scanner /usr/lib/*/ardour*/ardour-vst3-scanner)}
if [ -z "$scanner" ] || [ ! -x "$scanner" ]; then
  echo "SKIPPED: Ardour's ardour-vst3-scanner is not installed"
  exit 77
fi

# Ardour looks for VST3 bundles in ~/.vst3, among others.
private_home
install_stereo_signal
mkdir -p "$HOME/.vst3"
ln -s "$bundle" "$HOME/.vst3/$name.vst3"
bundles=("$HOME/.vst3/$name.vst3")
if [ -n "$stereo_bundle" ]; then
  ln -s "$stereo_bundle" "$HOME/.vst3/$(basename "$stereo_bundle")"
  bundles+=("$HOME/.vst3/$(basename "$stereo_bundle")")
fi

# Headless Ardour only reads the plug-in cache; the GUI would run the scanner
# on new bundles first. Do as it does.
for scanned in "${bundles[@]}"; do
  echo "== $scanner -f $scanned"
  ( export LD_LIBRARY_PATH="$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    timeout 30 "$scanner" -f "$scanned" ) >"$work/scan.log" 2>&1
  scan_status=$?
  cat "$work/scan.log"
  if [ "$scan_status" -ne 0 ]; then
    echo "FAIL: the scanner exited with $scan_status"
    exit 1
  fi
done

session=$work/session
stereo_name=""
[ -n "$stereo_bundle" ] && stereo_name="$name Stereo"
run_session_script "$script" "$session" "$name" ${stereo_name:+"$stereo_name"}
expect_line "ok: Ardour lists VST3 $name "
expect_line "ok: the plug-in is on the track"
expect_line "ok: 11 controls: Bypass, Power, Attack, Release, Threshold, Slope, Softness, Color, Quality, Makeup Gain, Dry/Wet"
expect_line "ok: the engine calls process"
expect_line "ok: Threshold reads back -30 dB while rolling"
expect_line "ok: the sine is compressed above the threshold"
expect_line "ok: Ardour timed the plug-in's process calls"
expect_line "ok: the session is saved"
expect_line "ok: after insert Ardour shows preset 0's Softness 0 and Quality 0.01"
expect_line "ok: Ardour lists the factory preset Serial Compression"
expect_line "ok: Ardour lists the factory preset Parallel Compression"
expect_line "ok: Ardour shows Dry/Wet 0.5 after loading Parallel Compression"
expect_line "ok: the parallel preset mixes the dry sine into the compressed one"
expect_line "ok: Ardour's own preset brings Threshold back to -30 dB"
expect_line "ok: the reloaded session shows every control as saved"
expect_line "ok: the reloaded session sounds as before"
expect_line "ok: Ardour rendered before-saving, 72000 samples"
expect_line "ok: Ardour rendered after-loading, 72000 samples"

# The saved session names the plug-in, with the Threshold it was given.
state=$session/orvo-check.ardour
if [ -f "$state" ]; then
  grep -q "<Processor [^>]*name=\"$name\"[^>]*type=\"vst3\"" "$state" \
    && echo "found: the saved session holds the $name processor" \
    || fail "the saved session has no VST3 processor $name"
  grep -q '<Controllable name="Threshold" [^>]*value="-30"' "$state" \
    && echo "found: the saved session holds Threshold -30" \
    || fail "the saved session does not hold Threshold -30"
else
  fail "no saved session file $state"
fi

# Ardour's renders before saving and after loading, the same bit for bit.
compare_renders "$work/log" "$work"

# The stereo plug-in: one instance, two in and two out, and Ardour's render is ours.
if [ -n "$stereo_bundle" ]; then
  expect_line "ok: Ardour lists VST3 $stereo_name"
  expect_line "ok: the stereo VST3 runs as one instance with two inputs and two outputs"
  expect_line "ok: Ardour rendered the stereo track, 2 channels of 72000 samples"
  compare_stereo_render "$work/log" "$work" "$render" "$frames" "$stereo_bundle"
fi

finish_checks "Ardour loads and runs $name as expected"
