#!/usr/bin/env bash
# The Windows build's editor against the Linux build's: both draw the editor offscreen at the
# same settings (orvo-editor-snapshot); the two PNG files must be the same bytes (same images,
# same font file through fontconfig or GDI, same FreeType, libpng and zlib). Skipped (77) when
# the Linux build is missing.
#   compare-windows-editor.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux_snapshot=$1/tools/artwork/orvo-editor-snapshot
windows_snapshot=$2/tools/artwork/orvo-editor-snapshot.exe
if [ ! -x "$linux_snapshot" ]; then
  echo "no Linux build in $1: nothing to compare with"
  exit 77
fi
out=$2/editor-comparison
mkdir -p "$out"
# The first factory preset, then a setting of every kind of knob: value texts and frames.
settings=(3=-30 6=0.5 0=25 9=0.3)
"$linux_snapshot" "$out/linux.png" "${settings[@]}"
"$here/wine-run.sh" "$windows_snapshot" "$out/windows.png" "${settings[@]}"
if cmp -s "$out/linux.png" "$out/windows.png"; then
  echo "the Windows editor is the Linux editor, byte for byte"
else
  echo "the editors differ: $out/linux.png $out/windows.png"
  exit 1
fi
