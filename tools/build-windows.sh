#!/usr/bin/env bash
# Builds the Windows x64 module from this tree on Debian 12: installs the MinGW-w64 and Wine
# packages, builds the libraries Debian does not package for MinGW (GoogleTest from
# /usr/src/googletest; libpng and FreeType from Debian's own source packages) as static
# libraries into build-windows/deps, then configures and builds the `windows` preset.
# The bundles end up in build-windows/OrvoVedidizOredevodur.vst3 and
# build-windows/OrvoVedidizOredevodurStereo.vst3.
#   ORVO_WINDOWS_TESTS=1  also runs the Windows tests under Wine (ctest --preset windows);
#                         the output comparison with Linux needs the Linux build in build/.
#   ORVO_JOBS=N           parallel compile jobs (default: all cores)
#   ORVO_WINDOWS_CMAKE_ARGS  more options for the configure step, e.g. -DORVO_BUILD_TESTS=OFF
#                         (tools/package.sh's build of only what ships)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# shellcheck source=tools/packages.sh
source tools/packages.sh

packages=(
  cmake ninja-build dpkg-dev
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  googletest libboost-dev
  wine wine64 xvfb xauth fonts-arkpandora
)
install_missing "${packages[@]}"

out=$root/build-windows
deps=$out/deps
src=$out/deps-src
mkdir -p "$deps" "$src"
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${ORVO_JOBS:-$(nproc)}

# Debian's source packages of libpng and FreeType, the same versions the Linux build links, so
# that both modules decode the images and rasterise the text alike. The deb-src entry exists
# only while the sources are fetched.
fetch_sources() {
  local list=/etc/apt/sources.list.d/orvo-windows-deb-src.sources
  # shellcheck disable=SC2064
  trap "${as_root[*]} rm -f $list" EXIT
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
    'Suites: bookworm bookworm-updates' 'Components: main' \
    'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
    "${as_root[@]}" tee "$list" >/dev/null
  apt_get update -qq
  (cd "$src" && apt-get source -qq libpng1.6 freetype)
  "${as_root[@]}" rm -f "$list"
  trap - EXIT
}

build_dep() { # name source-dir cmake-options...
  local name=$1 dir=$2
  shift 2
  if [ -f "$deps/.built-$name" ]; then
    return
  fi
  cmake -S "$dir" -B "$src/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$deps" \
    -DORVO_WINDOWS_DEPS_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$src/build-$name" -j"$jobs" >/dev/null
  cmake --install "$src/build-$name" >/dev/null
  touch "$deps/.built-$name"
}

# The sources are needed only for libraries not built yet.
if ! { [ -f "$deps/.built-libpng" ] && [ -f "$deps/.built-freetype" ]; }; then
  if ! ls -d "$src"/libpng1.6-*/ "$src"/freetype-*/ >/dev/null 2>&1; then
    fetch_sources
  fi
fi
png_dir=$(ls -d "$src"/libpng1.6-*/ 2>/dev/null | head -n1 || true)
freetype_dir=$(ls -d "$src"/freetype-*/ 2>/dev/null | head -n1 || true)

build_dep googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
build_dep libpng "$png_dir" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=ON
build_dep freetype "$freetype_dir" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON

# Boost is used for header-only code; its headers are the same for every target, so the
# Windows prefix sees Debian's copy (and nothing else of /usr/include).
mkdir -p "$deps/include"
ln -sfn /usr/include/boost "$deps/include/boost"

read -r -a configure_args <<< "${ORVO_WINDOWS_CMAKE_ARGS:-}"
cmake --preset windows "${configure_args[@]}"
cmake --build --preset windows -j"$jobs"

if [ "${ORVO_WINDOWS_TESTS:-0}" = 1 ]; then
  # One Wine server and one private display for the whole run, stopped afterwards.
  trap 'bash tools/wine-prefix.sh stop' EXIT
  # The build ran the bundle writer under Wine: its server ends a few seconds later, and the
  # tests' persistent one starts after it.
  WINEPREFIX=${WINEPREFIX:-$out/wine} timeout 30 wineserver -w 2>/dev/null || true
  bash tools/wine-prefix.sh
  ctest --preset windows
fi
echo "Windows bundles: build-windows/OrvoVedidizOredevodur.vst3"
echo "                 build-windows/OrvoVedidizOredevodurStereo.vst3"
