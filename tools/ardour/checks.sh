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
