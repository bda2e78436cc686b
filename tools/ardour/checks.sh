# Sourced by check-ardour-lv2.sh and check-ardour-session.sh: the report
# (fail, expect_line, finish_checks), a private HOME, ardour-lua found and
# run on a session script, and the comparison of Ardour's renders.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_line() {
  grep -qF -- "$1" "$work/log" && echo "found: $1" || fail "no line \"$1\" in Ardour's output"
}
# finish_checks MESSAGE: the summary and the exit status.
finish_checks() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1"
}

# The newest executable among the paths given.
newest() { ls -d "$@" 2>/dev/null | sort -Vr | while read -r f; do [ -x "$f" ] && { echo "$f"; break; }; done; }

# Sets lua to ardour-lua (ARDOUR_LUA, or the newest Ardour's), or exits 77.
find_ardour_lua() {
  lua=${ARDOUR_LUA:-$(newest /usr/bin/ardour*-lua)}
  if [ -z "$lua" ] || [ ! -x "$lua" ]; then
    echo "SKIPPED: Ardour's ardour-lua is not installed"
    exit 77
  fi
}

# A throwaway folder, $work, as HOME: Ardour keeps its configuration,
# plug-in cache and scan log under the user's folders, and the real ones stay
# out of it.
private_home() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export HOME=$work XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
}

# The stereo test signal's generator (stereo-signal.lua) among the scripts of the
# private HOME, in the configuration folder of the Ardour whose ardour-lua runs
# (ardour7-lua: ardour7), where Ardour finds it by name. After find_ardour_lua and
# private_home.
install_stereo_signal() {
  local scripts=$XDG_CONFIG_HOME/$(basename "$lua" -lua)/scripts
  mkdir -p "$scripts"
  cp "$(dirname "${BASH_SOURCE[0]}")/stereo-signal.lua" "$scripts/"
}

# run_session_script SCRIPT SESSION ARG: the script in ardour-lua, its output
# in $work/log and shown; then its own verdict read from that output. -X:
# give up if the engine halts. The KILL after a grace period covers a hang
# while closing down.
run_session_script() {
  local script=$1 status
  echo "== $lua $*"
  timeout -k 5 45 "$lua" -X "$@" >"$work/log" 2>&1
  status=$?
  cat "$work/log"
  echo "== exit status $status"
  [ "$status" -eq 0 ] || fail "ardour-lua exited with $status"
  grep -q '^FAIL: ' "$work/log" && fail "the session script found faults (FAIL lines above)"
  expect_line "session check done, 0 failure(s)"
}

# compare_renders LOG DIR reads the lines "test signal: FILE",
# "render before-saving: FILE" and "render after-loading: FILE" that
# checks.lua prints, and checks with sox that Ardour's two renders
# of the test signal through the plug-in are the same, sample for sample
# (the files' headers carry their own dates, so the 32-bit float samples are
# compared), that they are 1.5 s long, not silent and not the test signal
# passed through unchanged. DIR takes the samples read.
compare_renders() {
  local log=$1 dir=$2 test_signal before after count peak
  test_signal=$(sed -n 's/^test signal: //p' "$log" | tail -n 1)
  before=$(sed -n 's/^render before-saving: //p' "$log" | tail -n 1)
  after=$(sed -n 's/^render after-loading: //p' "$log" | tail -n 1)
  if ! command -v sox >/dev/null; then
    fail "no sox to read Ardour's renders"
    return
  fi
  if [ ! -f "$test_signal" ] || [ ! -f "$before" ] || [ ! -f "$after" ]; then
    fail "no renders of the test signal (test signal '$test_signal', before '$before', after '$after')"
    return
  fi
  sox -V1 "$test_signal" -t f32 "$dir/in.f32"
  sox -V1 "$before" -t f32 "$dir/before.f32"
  sox -V1 "$after" -t f32 "$dir/after.f32"
  count=$(($(stat -c %s "$dir/before.f32" 2>/dev/null || echo 0) / 4))
  if [ "$count" -eq 72000 ] && cmp -s "$dir/before.f32" "$dir/after.f32"; then
    echo "found: the render after loading is the render before saving, all $count samples bit for bit"
  else
    fail "the render after loading differs from the one before saving ($count samples before,"\
      "$(cmp -l "$dir/before.f32" "$dir/after.f32" 2>/dev/null | wc -l) byte(s) differ)"
  fi
  # The plug-in is in the path: the render's first second, the test
  # signal's length, is not the test signal.
  head -c $((48000 * 4)) "$dir/before.f32" >"$dir/before-1s.f32"
  if cmp -s "$dir/in.f32" "$dir/before-1s.f32"; then
    fail "the render is the test signal unchanged"
  else
    echo "found: the render is not the test signal unchanged"
  fi
  peak=$(sox -V1 "$before" -n stats 2>&1 | sed -n 's/^Pk lev dB *//p')
  case $peak in
    "" | -inf) fail "the render is silent (peak ${peak:-unknown})" ;;
    *) echo "found: the render peaks at $peak dBFS" ;;
  esac
}

# compare_stereo_render LOG DIR ORVO_RENDER ORVO_FRAMES BUNDLE reads the lines
# "stereo test signal: LEFT RIGHT" and "stereo render: LEFT RIGHT" that
# checks.lua prints, renders the same stereo test signal (padded with silence to
# the render's length) with orvo-render through the stereo VST3 BUNDLE at the
# settings the session used (factory preset 0, Threshold -30 dB), in 32-bit
# samples as Ardour processes, and checks that Ardour's render is orvo-render's,
# both channels sample for sample, and that the two channels are not one
# signal. The files are joined and compared by orvo-frames: sox reads float
# samples through integers, which moves some of them. DIR takes the files made.
compare_stereo_render() {
  local log=$1 dir=$2 render=$3 frames=$4 bundle=$5 test_signal rendered verdict
  test_signal=$(sed -n 's/^stereo test signal: //p' "$log" | tail -n 1)
  rendered=$(sed -n 's/^stereo render: //p' "$log" | tail -n 1)
  # shellcheck disable=SC2086 # two file names each
  set -- $test_signal $rendered
  if [ $# -ne 4 ] || [ ! -f "$1" ] || [ ! -f "$2" ] || [ ! -f "$3" ] || [ ! -f "$4" ]; then
    fail "no stereo render of the stereo test signal (test signal '$test_signal', render '$rendered')"
    return
  fi
  "$frames" join "$dir/stereo-in.wav" 72000 "$1" "$2" \
    && "$frames" join "$dir/stereo-ardour.wav" 72000 "$3" "$4" \
    || { fail "orvo-frames could not join the stereo files"; return; }
  if ! "$render" --quiet --bundle "$bundle" --precision 32 --set Threshold=-30 \
    "$dir/stereo-in.wav" "$dir/stereo-ours.wav"; then
    fail "orvo-render did not render the stereo test signal"
    return
  fi
  if verdict=$("$frames" same "$dir/stereo-ardour.wav" "$dir/stereo-ours.wav"); then
    echo "found: Ardour's stereo render is orvo-render's, both channels bit for bit ($verdict)"
  else
    fail "Ardour's stereo render differs from orvo-render's ($verdict)"
  fi
  if "$frames" same "$1" "$2" >/dev/null; then
    fail "the stereo test signal has the same samples in both channels"
  else
    echo "found: the stereo test signal differs between its channels"
  fi
}
