#!/usr/bin/env bash
# Scans the built VST3 bundle with Ardour's own plug-in scanner, as Ardour
# does when it looks for new plug-ins, and checks what it found: the class,
# its category and sub-category, vendor and version, one mono input and one
# mono output (the stereo bundle: one stereo input and one stereo output), no
# side chain, no MIDI.
#
# Usage: check-ardour-scan.sh PATH/OrvoVedidizOredevodur.vst3
#        check-ardour-scan.sh PATH/OrvoVedidizOredevodurStereo.vst3
# Exit status: 0 all found as expected, 1 something is wrong, 77 no scanner
# installed (the test is then skipped). ARDOUR_VST3_SCANNER may name the
# scanner program.
set -u

bundle=${1:?usage: check-ardour-scan.sh BUNDLE.vst3}
bundle=$(cd "$bundle" 2>/dev/null && pwd) || { echo "no bundle folder: $1" >&2; exit 1; }
name=$(basename "$bundle" .vst3)
# What the class record holds: the mono plug-in's, or the stereo one's.
class_name=$name
uid=F2AEE70D00DE4F4E5172697833747078
category="Fx|Dynamics"
channels=1
if [ "$name" = OrvoVedidizOredevodurStereo ]; then
  class_name="OrvoVedidizOredevodur Stereo"
  uid=9518E8CF2434673E6160CD1655D715C7
  category="Fx|Dynamics|Stereo"
  channels=2
fi

scanner=${ARDOUR_VST3_SCANNER:-}
if [ -z "$scanner" ]; then
  # The newest Ardour first.
  for candidate in $(ls -d /usr/lib/ardour*/ardour-vst3-scanner /usr/lib/*/ardour*/ardour-vst3-scanner \
                     2>/dev/null | sort -r); do
    if [ -x "$candidate" ]; then scanner=$candidate; break; fi
  done
fi
if [ -z "$scanner" ] || [ ! -x "$scanner" ]; then
  echo "SKIPPED: Ardour's ardour-vst3-scanner is not installed"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The scanner writes its cache under the user's cache folder: keep the real
# one out of it.
export HOME=$work XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
# Ardour starts its helpers with its own library folder on the path.
export LD_LIBRARY_PATH="$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

echo "== $scanner -v -f $bundle"
timeout 60 "$scanner" -v -f "$bundle" >"$work/log" 2>&1
status=$?
cat "$work/log"
echo "== exit status $status"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ "$status" -eq 0 ] || fail "the scanner exited with $status"

cache=$(find "$work/cache" -name '*.v3i' 2>/dev/null | head -n 1)
if [ -z "$cache" ]; then
  fail "the scanner wrote no cache file"
  exit 1
fi
echo "== cache file $(basename "$cache")"
cat "$cache"

# One attribute of the <VST3Info> element of the cache.
attribute() {
  # A space before the name, so that "version" does not match "sdk-version".
  tr '\n' ' ' <"$cache" | sed -n "s/.*<VST3Info[^>]* $1=\"\\([^\"]*\\)\".*/\\1/p"
}
expect() {
  local value
  value=$(attribute "$1")
  if [ "$value" = "$2" ]; then echo "ok: $1 = \"$value\""; else fail "$1 is \"$value\", not \"$2\""; fi
}

grep -q "Class: 0 '$class_name' 'Audio Module Class'" "$work/log" \
  && echo "ok: class 0 is '$class_name' of category 'Audio Module Class'" \
  || fail "no class '$class_name' of category 'Audio Module Class' in the scan"
[ "$(grep -c '<VST3Info ' "$cache")" -eq 1 ] || fail "not exactly one plug-in in the cache"
expect name "$class_name"
expect uid "$uid"
expect category "$category"
expect version 1.0.1
expect sdk-version "VST 3.6.0"
expect n_inputs "$channels"
expect n_outputs "$channels"
expect n_aux_inputs 0
expect n_aux_outputs 0
expect n_midi_inputs 0
expect n_midi_outputs 0
vendor=$(attribute vendor)
[ -n "$vendor" ] && echo "ok: vendor = \"$vendor\"" || fail "no vendor"
grep -q "FactoryInfo: '$vendor'" "$work/log" || fail "the vendor is not the factory's"
module=$(tr '\n' ' ' <"$cache" | sed -n 's/.*<VST3Cache [^>]*module="\([^"]*\)".*/\1/p')
[ "$module" = "$bundle/Contents/x86_64-linux/$name.so" ] && echo "ok: module $module" \
  || fail "module is \"$module\""

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "Ardour's scanner sees $class_name as expected"
