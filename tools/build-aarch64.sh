#!/usr/bin/env bash
# Cross-builds the aarch64 Linux modules from this tree on Debian 12 with Debian's aarch64 GCC
# against the arm64 libraries of Debian's multiarch: adds arm64 to dpkg's architectures,
# installs the cross compiler, the :arm64 -dev packages and qemu-user-static, then configures and
# builds the `aarch64` preset: both VST3 bundles (build-aarch64/OrvoVedidizOredevodur.vst3 and
# …Stereo.vst3, Contents/aarch64-linux), the LV2 bundle, the CLAP file, orvo-render and the test
# programs that run under qemu.
#   ORVO_AARCH64_TESTS=1  also runs those tests under qemu (ctest --preset aarch64); the output
#                         comparison with x86-64 needs the x86-64 build in build/.
#   ORVO_JOBS=N           parallel compile jobs (default: all cores)
#   ORVO_AARCH64_CMAKE_ARGS  more options for the configure step
#   ORVO_AARCH64_EXTRA_PACKAGES  more packages to install (e.g. libbenchmark-dev:arm64)
#   ORVO_AARCH64_INSTALL_ONLY=1  installs the packages and stops (tools/bench-aarch64.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

# shellcheck source=tools/packages.sh
source tools/packages.sh

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${as_root[@]}" dpkg --add-architecture arm64
fi
packages=(
  cmake ninja-build pkg-config
  g++-aarch64-linux-gnu qemu-user-static
  libboost-dev lv2-dev fonts-dejavu-core
  libc6:arm64 libstdc++6:arm64
  libgtest-dev:arm64 libgmock-dev:arm64
  libpng-dev:arm64 zlib1g-dev:arm64 libfreetype-dev:arm64 libfontconfig-dev:arm64
  libx11-dev:arm64 libsndfile1-dev:arm64
)
read -r -a extra <<< "${ORVO_AARCH64_EXTRA_PACKAGES:-}"
install_missing "${packages[@]}" "${extra[@]}"
if [ "${ORVO_AARCH64_INSTALL_ONLY:-0}" = 1 ]; then
  exit 0
fi

jobs=${ORVO_JOBS:-$(nproc)}
read -r -a configure_args <<< "${ORVO_AARCH64_CMAKE_ARGS:-}"
cmake --preset aarch64 "${configure_args[@]}"
cmake --build --preset aarch64 -j"$jobs"

# The build compiles with -ffp-contract=off: no fused multiply-add (which GCC forms by default on
# aarch64) may stand in the code that ships, or a product and a sum would be rounded once.
fused=0
for binary in build-aarch64/OrvoVedidizOredevodur.vst3/Contents/aarch64-linux/*.so \
  build-aarch64/OrvoVedidizOredevodurStereo.vst3/Contents/aarch64-linux/*.so \
  build-aarch64/OrvoVedidizOredevodur.clap build-aarch64/OrvoVedidizOredevodur.lv2/*.so \
  build-aarch64/tools/orvo-render/orvo-render; do
  n=$(aarch64-linux-gnu-objdump -d --no-show-raw-insn "$binary" |
    grep -cE '\s(fmadd|fmsub|fnmadd|fnmsub|fmla|fmls)\s' || true)
  if [ "$n" -ne 0 ]; then
    echo "build-aarch64.sh: $binary holds $n fused multiply-add instructions" >&2
    fused=1
  fi
done
[ "$fused" = 0 ] || exit 1

if [ "${ORVO_AARCH64_TESTS:-0}" = 1 ]; then
  ctest --preset aarch64
fi
echo "aarch64 bundles: build-aarch64/OrvoVedidizOredevodur.vst3, build-aarch64/OrvoVedidizOredevodurStereo.vst3,"
echo "                 build-aarch64/OrvoVedidizOredevodur.lv2, build-aarch64/OrvoVedidizOredevodur.clap"
