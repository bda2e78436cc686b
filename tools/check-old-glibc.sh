#!/usr/bin/env bash
# Tests the Linux release files in dist/ on the oldest system they are for, Debian 11 (glibc
# 2.31), in the root tools/bullseye-root.sh makes in build-bullseye/root (after tools/package.sh,
# which built the release against the same root in build-release/):
#   symbols  no binary of the archive or the .deb asks for a glibc symbol version newer than
#            2.31 or for the C++ runtime (libstdc++ is linked in), nor for a symbol of X11,
#            FreeType, fontconfig or libsndfile newer than Ubuntu 20.04 has
#   install  the archive's install.sh installs it for a user of Debian 11
#   vst3     the VST3 test host (tests/host, built against the root) passes on both installed
#            bundles, and renders the same bytes with each on Debian 11 as on this machine
#   clap     the CLAP test host passes on both plug-ins of the installed .clap
#   lv2      Debian 11's lv2apply runs both installed LV2 plug-ins on a file: the same bytes as
#            this machine's lv2apply gives
#   render   the installed orvo-render --demo writes the same bytes as on this machine
#   deb      the Debian package installs on Debian 11 (dpkg -i, its dependencies met there):
#            lv2ls lists both plug-ins, both bundles and orvo-render give the same bytes as the
#            archive's; dpkg -P leaves none of its folders
# The test hosts run inside the root by chroot, in a mount namespace of their own with this
# tree at its own path (read-only), so that what they were built to find is there; it needs
# root (through sudo otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$(pwd)

product=OrvoVedidizOredevodur
stereo=OrvoVedidizOredevodurStereo
package=orvovedidizoredevodur
version=$(sed -n 's/^project(OrvoVedidizOredevodur VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb=dist/${package}_${version}-1_amd64.deb
tarball=dist/$product-$version-linux-x86_64.tar.xz
lv2_uri=https://orvo-audio.example/plugins/OrvoVedidizOredevodur
# The newest glibc the binaries may ask for, and the oldest versions of the other system
# libraries they load with (Ubuntu 20.04's): a strong reference to a symbol that Debian's
# symbols files say came later would not resolve there.
glibc_baseline=2.31
declare -A oldest=([libx11-6]=2:1.6.9 [libfreetype6]=2.10.1 [libfontconfig1]=2.13.1
  [libsndfile1]=1.0.28)

# shellcheck source=tools/packages.sh
source tools/packages.sh
install_missing binutils lilv-utils sox

for f in "$deb" "$tarball"; do
  [ -f "$f" ] ||
    { echo "check-old-glibc.sh: $f is missing: run tools/package.sh first" >&2; exit 1; }
done
bash tools/bullseye-root.sh
root=$tree/build-bullseye/root

failures=0
passed=0
check() { # description command...
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "  ok: $what"
  else
    failures=$((failures + 1))
    echo "  FAILED: $what"
  fi
}

# The work folder, inside the root (its /tmp is everyone's), and the same folder as the root's
# programs see it.
work=$(mktemp -d "$root/tmp/old-glibc.XXXXXX")
inside=/tmp/${work##*/}
trap '"${as_root[@]}" rm -rf "$work"' EXIT

# in_root COMMAND...: runs it in the root, from $inside, as root, with a plain environment.
in_root() {
  "${as_root[@]}" unshare --mount --propagation private -- bash -c '
    set -e
    root=$1 tree=$2 inside=$3
    shift 3
    mount --bind /dev "$root/dev"
    mount -t proc proc "$root/proc"
    mkdir -p "$root$tree"
    mount --bind "$tree" "$root$tree"
    mount -o remount,bind,ro "$root$tree"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 \
      HOME="$inside/home" /bin/sh -c "cd \"\$0\" && exec \"\$@\"" "$inside" "$@"
  ' in_root "$root" "$tree" "$inside" "$@"
}

# --- Symbol versions -------------------------------------------------------------------------
echo "The release's binaries, for glibc $glibc_baseline:"
mkdir -p "$work/archive" "$work/deb"
tar -xJf "$tarball" -C "$work/archive"
dpkg-deb -x "$deb" "$work/deb"
binaries() { # folder: the ELF files under it
  find "$1" -type f \( -name '*.so' -o -name '*.clap' -o -name orvo-render \) | sort
}
# versions FILE: the symbol versions it asks of other files, one a line, oldest first.
versions() {
  objdump -T "$1" | sed -n 's/.*[ (]\(GLIBC_[0-9.]*\|GLIBCXX_[0-9.]*\|CXXABI_[0-9.]*\)).*/\1/p' |
    sort -u -V
}
# newer FILE: its strong references to symbols newer than the oldest versions above, "symbol
# (package version)" a line. (A weak reference is null where the library lacks it.)
newer() {
  local package symbols
  objdump -T "$1" | awk '/\*UND\*/ && $0 !~ /^[0-9a-f]+ +w / {print $NF}' |
    sort -u >"$work/undefined"
  for package in "${!oldest[@]}"; do
    symbols=$root/var/lib/dpkg/info/$package:amd64.symbols
    awk 'NR == FNR {used[$1] = 1; next}
      /^ / {split($1, s, "@"); if (s[1] in used) print s[1], $2}' "$work/undefined" "$symbols" |
      while read -r symbol since; do
        dpkg --compare-versions "$since" le "${oldest[$package]}" ||
          echo "$symbol ($package $since)"
      done
  done
}
while read -r f; do
  name=${f#"$work"/}
  name=${name/"$product-$version-linux-x86_64/"/}
  needed=$(versions "$f")
  newest=$(grep '^GLIBC_' <<<"$needed" | tail -n1)
  echo "    $name: $(tr '\n' ' ' <<<"$needed")"
  check "$name asks for glibc $glibc_baseline at most (newest: ${newest#GLIBC_})" \
    dpkg --compare-versions "${newest#GLIBC_}" le "$glibc_baseline"
  check "$name needs no C++ runtime (no GLIBCXX or CXXABI version, no libstdc++.so)" \
    bash -c "! grep -q '^GLIBCXX_\|^CXXABI_' <<<'$needed' &&
      ! objdump -p '$f' | grep -q 'NEEDED *libstdc++'"
  late=$(newer "$f")
  [ -z "$late" ] || sed 's/^/      newer: /' <<<"$late"
  check "$name asks nothing of X11, FreeType, fontconfig, libsndfile that Ubuntu 20.04's lack" \
    test -z "$late"
done < <(binaries "$work/archive"; binaries "$work/deb")

# --- Installed on Debian 11 ------------------------------------------------------------------
echo "Installed for a user of Debian 11 ($(cat "$root/etc/debian_version"), glibc" \
  "$(in_root /usr/bin/ldd --version | head -n1 | sed 's/.* //')):"
log=$work/run.log
passes() { # command...: runs it in the root, its output shown when it fails
  in_root "$@" >"$log" 2>&1 || { cat "$log"; return 1; }
}
check "install.sh" passes bash "archive/$product-$version-linux-x86_64/install.sh"
home=$work/home
check "both VST3 bundles, the LV2 bundle, the CLAP file and orvo-render are installed" \
  test -f "$home/.vst3/$product.vst3/Contents/x86_64-linux/$product.so" -a \
  -f "$home/.vst3/$stereo.vst3/Contents/x86_64-linux/$stereo.so" -a \
  -f "$home/.lv2/$product.lv2/$product.so" -a -f "$home/.clap/$product.clap" -a \
  -x "$home/.local/bin/orvo-render"

# The test hosts, built against the root beside the release.
cmake --build build-release --target orvo_host_tests orvo_clap_host_tests orvo_output_render \
  >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
hosts=$tree/build-release/tests/host
# (All but the check that the bundle leads to the build's own library file.)
check "the VST3 test host passes on both installed bundles" \
  passes env ORVO_TEST_BUNDLE="$inside/home/.vst3/$product.vst3" "$hosts/orvo_host_tests" \
  --gtest_filter=-ModuleEntryPoints.AreExportedUnderTheirPlainNames --gtest_brief=1
check "the CLAP test host passes on both plug-ins of the installed .clap" \
  passes env ORVO_TEST_CLAP="$inside/home/.clap/$product.clap" \
  ORVO_TEST_BUNDLE="$inside/home/.vst3/$product.vst3" "$hosts/clap/orvo_clap_host_tests" \
  --gtest_brief=1

# The same renders here, from the same files: Debian 11's C library gives the same samples.
mkdir -p "$work/here"
for bundle in "$product" "$stereo"; do
  in_root "$hosts/orvo_output_render" render "$inside/home/.vst3/$bundle.vst3" "$bundle.f64" \
    >"$log" 2>&1 || cat "$log"
  "$hosts/orvo_output_render" render "$home/.vst3/$bundle.vst3" "$work/here/$bundle.f64" \
    >/dev/null
  check "$bundle.vst3 renders the test signal on Debian 11, the same bytes as here" \
    cmp "$work/$bundle.f64" "$work/here/$bundle.f64"
done

# A tone that swells and fades, and a stereo one whose channels differ.
sox -n -r 48000 -b 24 -c 1 "$work/mono-in.wav" synth 3 sine 220 tremolo 1.5 90
sox -n -r 48000 -b 24 -c 2 "$work/stereo-in.wav" synth 3 sine 220 sine 330 tremolo 1.5 90
for uri in "$lv2_uri" "${lv2_uri}Stereo"; do
  input=mono
  [ "$uri" = "$lv2_uri" ] || input=stereo
  in_root env LV2_PATH="$inside/home/.lv2" lv2apply -i "$input-in.wav" -o "lv2-$input.wav" "$uri" \
    >"$log" 2>&1 || cat "$log"
  LV2_PATH=$home/.lv2 lv2apply -i "$work/$input-in.wav" -o "$work/here/lv2-$input.wav" "$uri" \
    >/dev/null 2>&1
  check "Debian 11's lv2apply runs ${uri##*/} on a $input file, the same bytes as here" \
    bash -c "test -s '$work/lv2-$input.wav' &&
      cmp '$work/lv2-$input.wav' '$work/here/lv2-$input.wav'"
done

in_root "$inside/home/.local/bin/orvo-render" --demo --quiet >"$log" 2>&1 || cat "$log"
(cd "$work/here" && HOME=$home "$home/.local/bin/orvo-render" --demo --quiet)
echo "    demo-out.wav: $(md5sum <"$work/demo-out.wav" 2>/dev/null | cut -d' ' -f1) on Debian 11," \
  "$(md5sum <"$work/here/demo-out.wav" | cut -d' ' -f1) here"
check "orvo-render --demo writes the same demo-out.wav on Debian 11 as here" \
  cmp "$work/demo-out.wav" "$work/here/demo-out.wav"

# --- The Debian package on Debian 11 --------------------------------------------------------
echo "The Debian package, installed on Debian 11:"
cp "$deb" "$work/package.deb"
# (A run cut short may have left it installed.)
in_root dpkg -P "$package" >/dev/null 2>&1 || true
check "dpkg -i" passes dpkg -i package.deb
listed=$(in_root env LV2_PATH=/usr/lib/lv2 lv2ls 2>/dev/null |
  grep -cx "$lv2_uri\(Stereo\)\?" || true)
check "lv2ls lists both plug-ins from /usr/lib/lv2" test "$listed" = 2
mkdir -p "$work/deb-out"
for bundle in "$product" "$stereo"; do
  in_root "$hosts/orvo_output_render" render "/usr/lib/vst3/$bundle.vst3" "deb-out/$bundle.f64" \
    >"$log" 2>&1 || cat "$log"
  check "/usr/lib/vst3/$bundle.vst3 renders the same bytes as the archive's" \
    cmp "$work/deb-out/$bundle.f64" "$work/$bundle.f64"
done
in_root sh -c 'cd deb-out && /usr/bin/orvo-render --demo --quiet' >"$log" 2>&1 || cat "$log"
check "/usr/bin/orvo-render --demo writes the same demo-out.wav" \
  cmp "$work/deb-out/demo-out.wav" "$work/demo-out.wav"
check "dpkg -P" passes dpkg -P "$package"
check "dpkg -P leaves none of its folders" \
  test ! -e "$root/usr/lib/vst3/$product.vst3" -a ! -e "$root/usr/lib/lv2/$product.lv2" -a \
  ! -e "$root/usr/lib/clap/$product.clap" -a ! -e "$root/usr/bin/orvo-render"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
