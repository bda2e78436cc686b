#!/usr/bin/env bash
# Prepares the Wine prefix the Windows tests run in and keeps one Wine server running for
# them (`wineserver -p`), so that each test program starts quickly.
#   tools/wine-prefix.sh        create the prefix when missing, start the server
#   tools/wine-prefix.sh stop   stop the server
# The editor's font "Verdana" is not installed under Wine; Wine's font replacements map it to
# Veranda (fonts-arkpandora), the face fontconfig gives the Linux build for Verdana.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$here/../build-windows/wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES=mscoree,mshtml=

if [ "${1:-}" = stop ]; then
  timeout 30 wineserver -k || true
  exit 0
fi

mkdir -p "$WINEPREFIX"
# Answers an error when the server already runs, which is as good.
timeout 30 wineserver -p 2>/dev/null || true
if [ ! -f "$WINEPREFIX/.orvo-ready" ]; then
  timeout 180 wineboot -i
  for face in Verdana "Verdana Bold"; do
    timeout 60 wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ \
      /d Veranda /f >/dev/null
  done
  touch "$WINEPREFIX/.orvo-ready"
fi
