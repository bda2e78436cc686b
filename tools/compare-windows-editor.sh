#!/usr/bin/env bash
# The Windows build's editor against the Linux build's: both draw the editor offscreen at the
# same settings (orvo-editor-snapshot); the two PNG files must be the same bytes (same images,
# same font file through fontconfig or GDI, same FreeType, libpng and zlib), and so must the
# two bundles' snapshots. Skipped (77) when the Linux build is missing.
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
# The bundles' snapshots, drawn at build time by each platform's orvo-vst3-bundle.
snapshot=OrvoVedidizOredevodur.vst3/Contents/Resources/Snapshots/F2AEE70D00DE4F4E5172697833747078_snapshot.png
if [ -f "$1/$snapshot" ]; then
  if cmp -s "$1/$snapshot" "$2/$snapshot"; then
    echo "the Windows bundle's snapshot is the Linux bundle's, byte for byte"
  else
    echo "the snapshots differ: $1/$snapshot $2/$snapshot"
    exit 1
  fi
fi
