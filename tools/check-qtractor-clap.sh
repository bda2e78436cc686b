#!/usr/bin/env bash
# Runs Qtractor's own plug-in scanner, headless, on the built CLAP file: the
# program Qtractor starts for every plug-in file it finds. It reads
# "CLAP:PATH" lines on its input and answers one line per plug-in,
#   CLAP|name|audio ins:outs|MIDI ins:outs|controls in:out|flags|path|index|id
# which is what Qtractor then lists. No display is needed.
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
line=$(echo "$out" | grep '^CLAP|' | head -n 1)
[ -n "$line" ] || fail "the scanner listed no CLAP plug-in"
IFS='|' read -r type name audio midi controls flags path index id <<<"$line"
[ "$name" = "OrvoVedidizOredevodur" ] && echo "found: name $name" || fail "name \"$name\""
[ "$audio" = "1:1" ] && echo "found: one audio input, one audio output" || fail "audio ports $audio"
[ "$midi" = "0:0" ] && echo "found: no MIDI ports" || fail "MIDI ports $midi"
[ "$controls" = "11:0" ] && echo "found: 11 parameters (ten and Bypass)" || fail "controls $controls"
case ",$flags," in *,GUI,*) echo "found: an editor" ;; *) fail "flags $flags have no GUI" ;; esac
[ "$path" = "$file" ] && echo "found: path $path" || fail "path $path"
[ "$(echo "$out" | grep -c '^CLAP|')" -eq 1 ] && echo "found: one plug-in in the file" || fail "more than one plug-in"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "Qtractor's scanner lists the CLAP plug-in as expected"
