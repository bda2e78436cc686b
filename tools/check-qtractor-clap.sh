#!/usr/bin/env bash
# Runs Qtractor's own plug-in scanner, headless, on the built CLAP file: the
# program Qtractor starts for every plug-in file it finds. It reads
# "CLAP:PATH" lines on its input and answers one line per plug-in,
#   CLAP|name|audio ins:outs|MIDI ins:outs|controls in:out|flags|path|index|id
# which is what Qtractor then lists: the mono plug-in first, then the stereo
# one with its stereo port each way (two channels in, two out). No display is
# needed.
#
# Usage: check-qtractor-clap.sh PATH/OrvoVedidizOredevodur.clap
# Exit status: 0 listed as expected, 1 something is wrong, 77 no Qtractor
# scanner installed (the test is then skipped). QTRACTOR_PLUGIN_SCAN may name it.
set -u

file=${1:?usage: check-qtractor-clap.sh FILE.clap}
[ -f "$file" ] || { echo "no file: $file" >&2; exit 1; }
file=$(cd "$(dirname "$file")" && pwd)/$(basename "$file")

scanner=${QTRACTOR_PLUGIN_SCAN:-$(ls /usr/lib/*/qtractor/qtractor_plugin_scan /usr/lib/qtractor/qtractor_plugin_scan 2>/dev/null | head -n 1)}
if [ -z "$scanner" ] || [ ! -x "$scanner" ]; then
  echo "SKIPPED: Qtractor's qtractor_plugin_scan is not installed"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen

echo "== echo CLAP:$file | $scanner"
out=$(echo "CLAP:$file" | timeout 30 "$scanner" 2>"$work/err")
status=$?
echo "$out"
cat "$work/err"
echo "== exit status $status"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ "$status" -eq 0 ] || fail "the scanner exited with $status"
# check_plugin INDEX NAME CHANNELS: the scanner's line for the file's plug-in INDEX.
check_plugin() {
  local want_index=$1 want_name=$2 channels=$3 line type name audio midi controls flags path index id
  line=$(echo "$out" | grep '^CLAP|' | awk -F'|' -v i="$want_index" '$8 == i' | head -n 1)
  [ -n "$line" ] || { fail "the scanner listed no CLAP plug-in $want_index"; return; }
  IFS='|' read -r type name audio midi controls flags path index id <<<"$line"
  [ "$name" = "$want_name" ] && echo "found: name $name" || fail "name \"$name\""
  [ "$audio" = "$channels:$channels" ] \
    && echo "found: $channels audio channel(s) in, $channels out" || fail "audio channels $audio"
  [ "$midi" = "0:0" ] && echo "found: no MIDI ports" || fail "MIDI ports $midi"
  [ "$controls" = "11:0" ] && echo "found: 11 parameters (ten and Bypass)" || fail "controls $controls"
  case ",$flags," in *,GUI,*) echo "found: an editor" ;; *) fail "flags $flags have no GUI" ;; esac
  [ "$path" = "$file" ] && echo "found: path $path" || fail "path $path"
}
check_plugin 0 OrvoVedidizOredevodur 1
check_plugin 1 "OrvoVedidizOredevodur Stereo" 2
[ "$(echo "$out" | grep -c '^CLAP|')" -eq 2 ] && echo "found: two plug-ins in the file" || fail "not two plug-ins"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "Qtractor's scanner lists both CLAP plug-ins as expected"
