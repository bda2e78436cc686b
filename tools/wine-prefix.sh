#!/usr/bin/env bash
# Prepares the Wine prefix the Windows tests run in, and keeps one Wine server and one Xvfb
# running for them (`wineserver -p`), so that each test program starts quickly and the editor
# tests have a window system of their own.
#   tools/wine-prefix.sh        create the prefix when missing, start server and display
#   tools/wine-prefix.sh stop   stop them
#   tools/wine-prefix.sh prepare  only create the prefix when missing (the Windows build runs
#                               its bundle writer in it); the server ends by itself after it
# The editor's font "Verdana" is not installed under Wine; Wine's font replacements map it to
# Veranda (fonts-arkpandora), the face fontconfig gives the Linux build for Verdana.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build-windows/wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES=mscoree,mshtml=
display_file=$WINEPREFIX/.orvo-display
xvfb_pid_file=$WINEPREFIX/.orvo-xvfb-pid

# The Wine processes of this prefix: Wine's own programs started with exactly this WINEPREFIX
# (not a shell or script that merely has it in its environment).
prefix_processes() {
  local entry exe
  for entry in /proc/[0-9]*; do
    exe=$(readlink "$entry/exe" 2>/dev/null) || continue
    case $exe in
      */wine*) ;;
      *) continue ;;
    esac
    if { tr '\0' '\n' <"$entry/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "${entry#/proc/}"
    fi
  done
}

# The prefix with the font replacements, made once; concurrent callers wait for the first.
prepare_prefix() {
  mkdir -p "$WINEPREFIX"
  exec 9>"$WINEPREFIX/.orvo-lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.orvo-ready" ]; then
    timeout 180 wineboot -i </dev/null >/dev/null 2>&1
    for face in Verdana "Verdana Bold"; do
      timeout 60 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ \
        /d Veranda /f </dev/null >/dev/null 2>&1
    done
    touch "$WINEPREFIX/.orvo-ready"
  fi
  flock -u 9
  exec 9>&-
}

if [ "${1:-}" = prepare ]; then
  prepare_prefix
  exit 0
fi

if [ "${1:-}" = stop ]; then
  timeout 30 wineserver -k 2>/dev/null || true
  # A server that no longer finds its socket directory does not hear -k: end what is left.
  sleep 1
  for pid in $(prefix_processes); do
    [ "$pid" != $$ ] && kill "$pid" 2>/dev/null || true
  done
  if [ -f "$xvfb_pid_file" ]; then
    kill "$(cat "$xvfb_pid_file")" 2>/dev/null || true
    rm -f "$xvfb_pid_file" "$display_file"
  fi
  exit 0
fi

mkdir -p "$WINEPREFIX"

# The display: a private Xvfb, started once; its number comes back through -displayfd.
if ! { [ -f "$xvfb_pid_file" ] && kill -0 "$(cat "$xvfb_pid_file")" 2>/dev/null; }; then
  number_file=$(mktemp)
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" \
    >/dev/null 2>&1 </dev/null &
  echo $! >"$xvfb_pid_file"
  for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    sleep 0.1
  done
  echo ":$(tr -d '\n' <"$number_file")" >"$display_file"
  rm -f "$number_file"
fi
export DISPLAY
DISPLAY=$(cat "$display_file")

# Answers an error when the server already runs, which is as good.
timeout 30 wineserver -p 2>/dev/null || true
prepare_prefix
# The first program of a server starts Wine's background services, which inherit its output
# and keep it open as long as the server lives: start them here, on /dev/null, and not in the
# first test (whose output ctest would wait for to the end).
timeout 120 wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
