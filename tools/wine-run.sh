#!/usr/bin/env bash
# Runs one Windows program under Wine, always within a time limit: the emulator of the
# windows preset (ctest runs every Windows test and test listing through it).
#   ORVO_WINE_TIMEOUT  seconds before the program is stopped (default 300)
# The Wine prefix is build-windows/wine unless WINEPREFIX says otherwise; tools/wine-prefix.sh
# creates it and starts the Wine server and the display that all runs share.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build-windows/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# The private display wine-prefix.sh started, when there is one.
if [ -f "$WINEPREFIX/.orvo-display" ]; then
  DISPLAY=$(cat "$WINEPREFIX/.orvo-display")
  export DISPLAY
fi
# wine64 itself: the /usr/bin/wine wrapper only adds a note about the 32-bit half.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine
# A program that ends with an error before printing anything did not get to run: Wine, not the
# program, failed to start it (seen once in about two thousand starts, on a loaded machine). Such a
# start is tried again, twice at most; every program of ours prints before it can fail.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  status=0
  timeout -k 10 "${ORVO_WINE_TIMEOUT:-300}" "$wine" "$@" >"$out" 2>"$err" || status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$status" -eq 124 ] ||
    [ "$attempt" -eq 3 ]; then
    break
  fi
  echo "wine-run.sh: $1 ended with status $status before printing anything; starting it again" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
