#!/usr/bin/env bash
# Loads and runs the built LV2 bundle in Ardour itself, headless: with
# ardour-lua and the Dummy audio engine it creates a session, puts the plug-in
# on a mono track fed with a -18 dBFS sine, checks the values it shows and
# the presets it lists, applies one, saves the session, loads it again and
# compares (tools/ardour/lv2-session-check.lua). The state Ardour saved must
# hold the plug-in's 84 bytes for those settings, and Ardour's render of a
# test signal through the track (a bounce with processing) after loading
# must be its render before saving, bit for bit (read with sox). Given the
# stereo VST3 bundle, orvo-render and orvo-frames, the loaded session also puts the bundle's
# stereo plug-in on a stereo track, where Ardour must run one instance with two
# inputs and two outputs, and its render of a stereo test signal must be
# orvo-render's render of the same signal, bit for bit. Everything lives in a
# throwaway folder used as HOME.
#
# Usage: check-ardour-lv2.sh PATH/OrvoVedidizOredevodur.lv2
#          [PATH/OrvoVedidizOredevodurStereo.vst3 PATH/orvo-render PATH/orvo-frames]
# Exit status: 0 all found as expected, 1 something is wrong, 77 no
# ardour-lua installed (the test is then skipped). ARDOUR_LUA may name it.
set -u

bundle=${1:?usage: check-ardour-lv2.sh BUNDLE.lv2}
bundle=$(cd "$bundle" 2>/dev/null && pwd) || { echo "no bundle folder: $1" >&2; exit 1; }
name=$(basename "$bundle" .lv2)
uri=https://orvo-audio.example/plugins/OrvoVedidizOredevodur
stereo_uri=""
stereo_bundle=""
render=""
frames=""
if [ $# -ge 4 ]; then
  stereo_uri=${uri}Stereo
  stereo_bundle=$(cd "$2" 2>/dev/null && pwd) || { echo "no bundle folder: $2" >&2; exit 1; }
  render=$3
  frames=$4
  [ -x "$render" ] || { echo "no orvo-render: $render" >&2; exit 1; }
  [ -x "$frames" ] || { echo "no orvo-frames: $frames" >&2; exit 1; }
fi
script=$(cd "$(dirname "$0")" && pwd)/ardour/lv2-session-check.lua

. "$(dirname "$script")/checks.sh"
find_ardour_lua
private_home
install_stereo_signal
# Ardour finds LV2 bundles through lilv, on LV2_PATH; Debian's own bundles
# (the LV2 vocabularies) stay on it.
mkdir -p "$work/lv2"
ln -s "$bundle" "$work/lv2/$name.lv2"
export LV2_PATH=$work/lv2:/usr/lib/lv2

session=$work/session
run_session_script "$script" "$session" "$uri" ${stereo_uri:+"$stereo_uri"}
expect_line "ok: Ardour lists LV2 $name $uri"
expect_line "ok: presets: Parallel Compression, Serial Compression"
expect_line "ok: a new instance shows preset 0: Power 10, Attack 10, Release 10, Threshold 0, Slope 2, Softness 0, Color 0, Quality 0.01, Makeup Gain 0, Dry/Wet 1"
expect_line "ok: Threshold reads -30 after loading"
expect_line "ok: the loaded session sounds as the saved one"
expect_line "ok: Ardour rendered before-saving, 72000 samples"
expect_line "ok: Ardour rendered after-loading, 72000 samples"

# The state Ardour keeps for the plug-in: the chunk of Parallel Compression
# with Threshold -30 and Makeup Gain 6, byte for byte.
expected=0000000000002440000000000000244000000000000024400000000000003ec00000000000000040000000000000000000000000000000007b14ae47e17a843f0000000000001840000000000000e03f00000000
state=$(find "$session/plugins" -name state.ttl 2>/dev/null | sort | tail -n 1)
if [ -n "$state" ]; then
  saved=$(sed -n '/OrvoVedidizOredevodur#state>/,/base64Binary/p' "$state" \
    | sed -e 's/.*#state> *"""//' -e 's/""".*//' -e 's/^[[:space:]]*//' | tr -d '\n' | base64 -d 2>/dev/null \
    | od -An -v -tx1 | tr -d ' \n')
  [ "$saved" = "$expected" ] \
    && echo "found: the saved state holds the 84 bytes of those settings" \
    || fail "the saved state holds $saved, not $expected"
else
  fail "no saved plug-in state under $session/plugins"
fi

# Ardour's renders before saving and after loading, the same bit for bit.
compare_renders "$work/log" "$work"

# The stereo plug-in: one instance, two in and two out, and Ardour's render is ours.
if [ -n "$stereo_uri" ]; then
  expect_line "ok: Ardour lists LV2 $stereo_uri"
  expect_line "ok: the stereo LV2 runs as one instance with two inputs and two outputs"
  expect_line "ok: Ardour rendered the stereo track, 2 channels of 72000 samples"
  compare_stereo_render "$work/log" "$work" "$render" "$frames" "$stereo_bundle"
fi

finish_checks "Ardour loads and runs $name as LV2 as expected"
