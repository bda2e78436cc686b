# Sourced by check-ardour-lv2.sh and check-ardour-session.sh, which define
# fail(). compare_renders LOG DIR reads the lines "test signal: FILE",
# "render before-saving: FILE" and "render after-loading: FILE" that
# render.lua's callers print, and checks with sox that Ardour's two renders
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
