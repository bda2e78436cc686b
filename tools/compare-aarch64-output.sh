#!/usr/bin/env bash
# The aarch64 Linux build's output against the x86-64 Linux build's, bit for bit: both modules
# (mono, and stereo with a signal of its own on each channel) on the same 10-second signal and
# settings (tests/host/OutputRenderMain.cpp), and orvo-render's demo (the sound file and both
# pictures) and its input rendered again at 32 bits in blocks of 100. The aarch64 programs run
# under qemu (tools/qemu-run.sh). Fails on the first difference; skipped (77) when the x86-64
# build is missing.
#   compare-aarch64-output.sh X86_64_BUILD AARCH64_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
x86=$1
arm=$2
for f in tests/host/orvo_output_render tools/orvo-render/orvo-render; do
  if [ ! -x "$x86/$f" ]; then
    echo "no x86-64 build of $f in $x86: nothing to compare with"
    exit 77
  fi
done
out=$arm/output-comparison
rm -rf "$out"
mkdir -p "$out/x86_64" "$out/aarch64"
status=0

for module in OrvoVedidizOredevodur OrvoVedidizOredevodurStereo; do
  "$x86/tests/host/orvo_output_render" render "$x86/$module.vst3" "$out/x86_64/$module.f64"
  "$here/qemu-run.sh" "$arm/tests/host/orvo_output_render" render "$arm/$module.vst3" \
    "$out/aarch64/$module.f64"
  echo -n "$module: "
  "$x86/tests/host/orvo_output_render" compare "$out/x86_64/$module.f64" \
    "$out/aarch64/$module.f64" 0 || status=1
done

# The demo, and its input again through the 32-bit path in odd blocks.
render() { # build runner...
  local build=$1 dir=$out/$2
  shift 2
  "$@" "$build/tools/orvo-render/orvo-render" --bundle "$build/OrvoVedidizOredevodur.vst3" \
    --demo --out-dir "$dir" >/dev/null
  "$@" "$build/tools/orvo-render/orvo-render" --bundle "$build/OrvoVedidizOredevodur.vst3" \
    --precision 32 --block 100 "$dir/demo-in.wav" "$dir/demo-32.wav" >/dev/null
}
render "$x86" x86_64
render "$arm" aarch64 "$here/qemu-run.sh"
for f in demo-in.wav demo-out.wav demo-plot.png demo-curve.png demo-32.wav; do
  if cmp -s "$out/x86_64/$f" "$out/aarch64/$f"; then
    echo "$f: the same bytes ($(md5sum <"$out/aarch64/$f" | cut -d' ' -f1))"
  else
    echo "$f: differs: $(cmp "$out/x86_64/$f" "$out/aarch64/$f" || true)"
    status=1
  fi
done
exit "$status"
