#!/usr/bin/env bash
# The Windows module's output against the Linux module's, on the same 10-second signal and
# settings (tests/host/OutputRenderMain.cpp): both modules render, the Linux program compares
# and fails when the largest relative difference exceeds LIMIT. Skipped (77) when the Linux
# build is missing.
#   compare-windows-output.sh LINUX_BUILD WINDOWS_BUILD LIMIT [MODULE]
# MODULE is the bundle's name, OrvoVedidizOredevodur (the default) or
# OrvoVedidizOredevodurStereo (rendered in stereo).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux_build=$1
windows_build=$2
limit=$3
module=${4:-OrvoVedidizOredevodur}
linux_render=$linux_build/tests/host/orvo_output_render
if [ ! -x "$linux_render" ] || [ ! -d "$linux_build/$module.vst3" ]; then
  echo "no Linux build of $module in $linux_build: nothing to compare with"
  exit 77
fi
out=$windows_build/output-comparison
mkdir -p "$out"
"$linux_render" render "$linux_build/$module.vst3" "$out/$module-linux.f64"
"$here/wine-run.sh" "$windows_build/tests/host/orvo_output_render.exe" render \
  "$windows_build/$module.vst3" "$out/$module-windows.f64"
"$linux_render" compare "$out/$module-linux.f64" "$out/$module-windows.f64" "$limit"
