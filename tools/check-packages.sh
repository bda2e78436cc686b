#!/usr/bin/env bash
# Tests the release files in dist/ the way a person installs and removes them (after
# tools/package.sh, with the Linux build in build/ and the Windows build in build-windows/,
# whose test hosts load the installed files):
#   windows       the installer under wine64 in a fresh prefix: silent install beside another
#                 plug-in and over an older version, both installed bundles (the mono and the
#                 stereo one) load in the Windows test host and process, the installed CLAP
#                 file passes the Windows CLAP test host (both plug-ins, against the installed
#                 bundles), Apps & features lists
#                 it once (also after a second install), the registered QuietUninstallString
#                 removes exactly what was installed; the zip's DLLs and CLAP file are stripped
#                 and name their debug files in dist-debug/windows
#   deb           its binaries stripped, naming their debug files in dist-debug/linux; it
#                 provides lv2-plugin and registers the guide with doc-base; dpkg -i; lv2ls (both plug-ins), the VST3 and CLAP test hosts (both bundles,
#                 both plug-ins) and orvo-render (--demo, and a stereo file through the stereo
#                 bundle) on the installed files, man -w; dpkg -P leaves none of its files;
#                 lintian
#   archive       the tarball, unpacked in a folder with a space, its binaries stripped and
#                 naming their debug files in dist-debug/linux, its install.sh into a
#                 temporary HOME with a space (both bundles load and process), again, then
#                 --uninstall leaves nothing; without HOME it stops before writing anything
#   reproducible  a second clone, built elsewhere and later, gives the same bytes (and the
#                 same debug files)
#   tools/check-packages.sh [windows|deb|archive|reproducible ...]   (default: all four)
#   ORVO_JOBS=N   parallel compile jobs of the second build (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

product=OrvoVedidizOredevodur
stereo=OrvoVedidizOredevodurStereo
package=orvovedidizoredevodur
# Each VST3 bundle and the class ID its snapshot is named after.
declare -A class_ids=([$product]=F2AEE70D00DE4F4E5172697833747078
  [$stereo]=9518E8CF2434673E6160CD1655D715C7)
bundles=("$product" "$stereo")
version=$(sed -n 's/^project(OrvoVedidizOredevodur VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
setup=dist/$product-$version-windows-x64-setup.exe
zip=dist/$product-$version-windows-x64.zip
deb=dist/${package}_${version}-1_amd64.deb
tarball=dist/$product-$version-linux-x86_64.tar.xz
lv2_uri=https://orvo-audio.example/plugins/OrvoVedidizOredevodur
lv2_stereo_uri=https://orvo-audio.example/plugins/OrvoVedidizOredevodurStereo

# shellcheck source=tools/packages.sh
source tools/packages.sh
packages=(lintian man-db lilv-utils wine64 git sox)
install_missing "${packages[@]}"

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

scratch=$(mktemp -d)
cleanups=()
cleanup() {
  local c
  for c in "${cleanups[@]}"; do
    eval "$c" || true
  done
  rm -rf "$scratch"
}
trap cleanup EXIT

for f in "$setup" "$zip" "$deb" "$tarball" dist/SHA256SUMS; do
  [ -f "$f" ] || { echo "check-packages.sh: $f is missing: run tools/package.sh first" >&2; exit 1; }
done
(cd dist && sha256sum --quiet -c SHA256SUMS) || { echo "dist/SHA256SUMS does not match" >&2; exit 1; }

# --- The Windows installer ------------------------------------------------------------------
# Wine's own processes of one prefix (not the shells that merely have it in their environment).
wine_processes() {
  local prefix=$1 entry exe
  for entry in /proc/[0-9]*; do
    exe=$(readlink "$entry/exe" 2>/dev/null) || continue
    case $exe in */wine*) ;; *) continue ;; esac
    if { tr '\0' '\n' <"$entry/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$prefix"; then
      echo "${entry#/proc/}"
    fi
  done
}

stop_wine() {
  local prefix=$1 pid
  WINEPREFIX=$prefix timeout 30 wineserver -k 2>/dev/null || true
  sleep 1
  for pid in $(wine_processes "$prefix"); do
    kill "$pid" 2>/dev/null || true
  done
}

check_windows() {
  echo "The Windows installer, under wine64 in a fresh prefix:"
  local prefix=$scratch/wine
  export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
  cleanups+=("stop_wine '$prefix'")
  local wine=/usr/lib/wine/wine64
  [ -x "$wine" ] || wine=wine64
  timeout 180 wineboot -i </dev/null >/dev/null 2>&1
  local drive=$prefix/drive_c
  local vst3="$drive/Program Files/Common Files/VST3"
  local clap="$drive/Program Files/Common Files/CLAP"
  local installed="$drive/Program Files/Orvo Audio/$product"
  local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvoVedidizOredevodur'
  mkdir -p "$vst3/Other.vst3/Contents/x86_64-win"
  echo "another plug-in" >"$vst3/Other.vst3/Contents/x86_64-win/Other.vst3"
  (cd "$drive/Program Files" && find . | sort) >"$scratch/before.txt"
  # The zip's files: the installer's are the same.
  local zipped=$scratch/zip/$product-$version-windows-x64
  /usr/bin/python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
    "$zip" "$scratch/zip"
  check "the zip's DLLs and CLAP file are stripped and name their debug files" \
    bash tools/check-debug-files.sh "$zipped" dist-debug/windows

  reg_value() { # name: the value's data from the 64-bit view, empty when absent
    "$wine" reg query "$key" /v "$1" /reg:64 2>/dev/null | tr -d '\r' |
      sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
  }
  entries() { # how many Apps & features entries are named OrvoVedidizOredevodur
    "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /reg:64 \
      2>/dev/null | tr -d '\r' | grep -c "DisplayName *REG_SZ *$product\$" || true
  }

  # An older version first, built from the same staged files: the release installs over it.
  local status=0
  makensis -V1 -DVERSION=0.9.0 -DSTAGE="$root/build-package/nsis" -DOUTFILE="$scratch/old-setup.exe" \
    packaging/windows/installer.nsi >/dev/null
  timeout 300 "$wine" "$scratch/old-setup.exe" /S </dev/null >/dev/null 2>&1 || status=$?
  check "an older version (0.9.0) installs silently" \
    test "$status" -eq 0 -a "$(reg_value DisplayVersion)" = 0.9.0

  status=0
  timeout 300 "$wine" "$setup" /S </dev/null >/dev/null 2>&1 || status=$?
  check "silent install over it exits 0" test "$status" -eq 0
  local bundle attributes
  for bundle in "${bundles[@]}"; do
    check "$bundle.vst3 is in Common Files\\VST3" \
      cmp -s "$vst3/$bundle.vst3/Contents/x86_64-win/$bundle.vst3" \
      "$zipped/$bundle.vst3/Contents/x86_64-win/$bundle.vst3"
    check "$bundle.vst3: moduleinfo.json, its snapshot, desktop.ini and PlugIn.ico are installed" \
      test -f "$vst3/$bundle.vst3/Contents/Resources/moduleinfo.json" -a \
      -f "$vst3/$bundle.vst3/Contents/Resources/Snapshots/${class_ids[$bundle]}_snapshot.png" -a \
      -f "$vst3/$bundle.vst3/desktop.ini" -a -f "$vst3/$bundle.vst3/PlugIn.ico"
    attributes=$("$wine" cmd /c attrib \
      "C:\\Program Files\\Common Files\\VST3\\$bundle.vst3\\desktop.ini" 2>/dev/null | tr -d '\r')
    check "$bundle.vst3: desktop.ini is hidden and system" \
      bash -c "[[ '${attributes%%C:*}' == *S*H* ]]"
  done
  check "$product.clap is in Common Files\\CLAP" \
    cmp -s "$clap/$product.clap" "$zipped/$product.clap"
  check "the uninstaller, licence, notices and guide are installed" \
    test -f "$installed/Uninstall.exe" -a -f "$installed/LICENSE.txt" -a \
    -f "$installed/THIRD_PARTY_NOTICES.txt" -a -f "$installed/guide.html"
  # The Windows test host loads each installed bundle and processes the test signal with it
  # (the stereo one on both channels).
  for bundle in "${bundles[@]}"; do
    timeout 300 "$wine" build-windows/tests/host/orvo_output_render.exe render \
      "C:\\Program Files\\Common Files\\VST3\\$bundle.vst3" "$scratch/installed-$bundle.f64" \
      </dev/null >/dev/null 2>&1 || true
    check "the installed $bundle.vst3 loads in the Windows test host and processes" \
      test -s "$scratch/installed-$bundle.f64"
  done
  # The Windows CLAP test host on the installed file, its renders against the installed bundles.
  status=0
  ORVO_TEST_CLAP="C:\\Program Files\\Common Files\\CLAP\\$product.clap" \
    ORVO_TEST_BUNDLE="C:\\Program Files\\Common Files\\VST3\\$product.vst3" \
    timeout 300 "$wine" build-windows/tests/host/clap/orvo_clap_host_tests.exe --gtest_brief=1 \
    </dev/null >"$scratch/clap-host.log" 2>&1 || { status=$?; cat "$scratch/clap-host.log"; }
  check "the installed $product.clap passes the Windows CLAP test host (both plug-ins)" \
    test "$status" -eq 0
  check "the stereo bundle's render has both channels" \
    test "$(stat -c %s "$scratch/installed-$stereo.f64" 2>/dev/null || echo 0)" = \
    "$((2 * $(stat -c %s "$scratch/installed-$product.f64" 2>/dev/null || echo 0)))"
  check "Apps & features: DisplayVersion $version" test "$(reg_value DisplayVersion)" = "$version"
  local name
  for name in DisplayName Publisher InstallLocation UninstallString QuietUninstallString \
    EstimatedSize NoModify NoRepair; do
    check "Apps & features: $name is set" test -n "$(reg_value "$name")"
  done
  check "one Apps & features entry" test "$(entries)" = 1

  status=0
  timeout 300 "$wine" "$setup" /S </dev/null >/dev/null 2>&1 || status=$?
  check "the same version again exits 0" test "$status" -eq 0
  check "still one Apps & features entry" test "$(entries)" = 1
  for bundle in "${bundles[@]}"; do
    check "$bundle.vst3 is still installed" \
      test -f "$vst3/$bundle.vst3/Contents/x86_64-win/$bundle.vst3"
  done

  # The registered quiet uninstall command, as Windows runs it. The uninstaller copies itself
  # away and returns at once: wait for its work.
  local quiet program arguments
  quiet=$(reg_value QuietUninstallString)
  # "C:\...\Uninstall.exe" /S: the quoted program, then its arguments.
  program=$(sed -n 's/^"\([^"]*\)".*/\1/p' <<<"$quiet")
  arguments=$(sed -n 's/^"[^"]*" *//p' <<<"$quiet")
  check "QuietUninstallString names the uninstaller with /S" test "$arguments" = /S
  # shellcheck disable=SC2086
  timeout 120 "$wine" "$program" $arguments </dev/null >/dev/null 2>&1 || true
  for _ in $(seq 120); do
    [ -e "$installed/Uninstall.exe" ] || [ -n "$(reg_value DisplayName)" ] || break
    sleep 0.5
  done
  sleep 1
  check "the uninstaller's folder is gone" test ! -e "$installed"
  for bundle in "${bundles[@]}"; do
    check "$bundle.vst3 is gone" test ! -e "$vst3/$bundle.vst3"
  done
  check "$product.clap is gone, and the CLAP folder the installer made" test ! -e "$clap"
  check "the registry entry is gone" test -z "$(reg_value DisplayName)"
  check "Other.vst3 is still there" test -f "$vst3/Other.vst3/Contents/x86_64-win/Other.vst3"
  (cd "$drive/Program Files" && find . | sort) >"$scratch/after.txt"
  check "Program Files holds what it held before the install" \
    cmp -s "$scratch/before.txt" "$scratch/after.txt"
  stop_wine "$prefix"
  check "no Wine process of the prefix is left" test -z "$(wine_processes "$prefix")"
  check "a program holding a file stops the installer and uninstaller before any change" \
    bash tools/check-windows-held-files.sh "$setup"
  unset WINEPREFIX
}

# --- The Debian package ---------------------------------------------------------------------
check_deb() {
  echo "The Debian package, installed on this machine:"
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    "${as_root[@]}" dpkg -P "$package" >/dev/null
  fi
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($6, 2)}' >"$scratch/deb-files.txt"
  # Its binaries where the archive has them (vst3/, lv2/, clap/, bin/), for their debug files.
  local unpacked=$scratch/deb-unpacked folder
  dpkg-deb -x "$deb" "$unpacked"
  mkdir -p "$scratch/deb-tree"
  for folder in vst3 lv2 clap; do
    ln -s "$unpacked/usr/lib/$folder" "$scratch/deb-tree/$folder"
  done
  ln -s "$unpacked/usr/bin" "$scratch/deb-tree/bin"
  check "its binaries are stripped and name their debug files" \
    bash tools/check-debug-files.sh "$scratch/deb-tree" dist-debug/linux
  check "it provides lv2-plugin" test "$(dpkg-deb -f "$deb" Provides)" = lv2-plugin
  check "it registers the guide with doc-base" \
    bash -c "cat '$unpacked/usr/share/doc-base/$package'* |
      grep -qx 'Index: /usr/share/doc/$package/guide.html'"
  "${as_root[@]}" dpkg -i "$deb" >/dev/null
  check "dpkg -i" bash -c "dpkg-query -W -f='\${Status}' $package | grep -q 'ok installed'"
  cleanups+=("${as_root[*]} dpkg -P $package >/dev/null 2>&1")
  check "lv2ls lists both plug-ins from /usr/lib/lv2" \
    bash -c "LV2_PATH=/usr/lib/lv2 lv2ls | grep -qxF '$lv2_uri' &&
      LV2_PATH=/usr/lib/lv2 lv2ls | grep -qxF '$lv2_stereo_uri'"
  local bundle
  for bundle in "${bundles[@]}"; do
    check "$bundle.vst3 and its moduleinfo.json and snapshot are in /usr/lib/vst3" \
      test -f "/usr/lib/vst3/$bundle.vst3/Contents/x86_64-linux/$bundle.so" -a \
      -f "/usr/lib/vst3/$bundle.vst3/Contents/Resources/moduleinfo.json" -a \
      -f "/usr/lib/vst3/$bundle.vst3/Contents/Resources/Snapshots/${class_ids[$bundle]}_snapshot.png"
  done
  # The project's test hosts, on the installed files instead of the build's: the stereo
  # bundle is the one beside the mono bundle named.
  local log=$scratch/host.log status=0
  # (All but the check that the bundle leads to the build's own library file.)
  ORVO_TEST_BUNDLE="/usr/lib/vst3/$product.vst3" build/tests/host/orvo_host_tests \
    --gtest_filter=-ModuleEntryPoints.AreExportedUnderTheirPlainNames --gtest_brief=1 \
    >"$log" 2>&1 || { status=$?; cat "$log"; }
  check "the VST3 test host passes on /usr/lib/vst3/$product.vst3 and $stereo.vst3" \
    test "$status" -eq 0
  status=0
  ORVO_TEST_CLAP="/usr/lib/clap/$product.clap" ORVO_TEST_BUNDLE="/usr/lib/vst3/$product.vst3" \
    build/tests/host/clap/orvo_clap_host_tests --gtest_brief=1 >"$log" 2>&1 ||
    { status=$?; cat "$log"; }
  check "the CLAP test host passes on both plug-ins of /usr/lib/clap/$product.clap" \
    test "$status" -eq 0
  local empty=$scratch/empty
  mkdir -p "$empty/home"
  check "orvo-render --demo from /usr/bin works in an empty folder" \
    bash -c "cd '$empty' && HOME='$empty/home' /usr/bin/orvo-render --demo --quiet && test -s demo-out.wav"
  # A stereo file: through the installed stereo bundle, beside the mono one orvo-render found.
  sox -n -r 44100 -b 16 -c 2 "$empty/stereo-in.wav" synth 1 sine 220 sine 330 vol 0.5
  HOME="$empty/home" /usr/bin/orvo-render "$empty/stereo-in.wav" "$empty/stereo-out.wav" \
    --set Threshold=-30 >"$scratch/stereo-render.txt" 2>&1 || true
  check "a stereo file goes through /usr/lib/vst3/$stereo.vst3, both channels linked" \
    bash -c "grep -q 'OrvoVedidizOredevodur Stereo, both channels linked' '$scratch/stereo-render.txt' &&
      HOME='$empty/home' /usr/bin/orvo-render --list | grep -qF '/usr/lib/vst3/$stereo.vst3' &&
      test -s '$empty/stereo-out.wav'"
  check "man -w orvo-render finds the page" \
    bash -c "man -w orvo-render | grep -qx /usr/share/man/man1/orvo-render.1.gz"
  "${as_root[@]}" dpkg -P "$package" >/dev/null
  local left=0 f
  while read -r f; do
    [ -e "$f" ] && { echo "    left behind: $f"; left=1; }
  done <"$scratch/deb-files.txt"
  check "dpkg -P leaves none of its files" test "$left" = 0
  check "dpkg -P leaves none of its folders" \
    test ! -e "/usr/lib/vst3/$product.vst3" -a ! -e "/usr/lib/vst3/$stereo.vst3" -a \
    ! -e "/usr/lib/lv2/$product.lv2" -a ! -e "/usr/share/doc/$package"
  lintian "$deb" >"$scratch/lintian.txt" 2>&1 || true
  echo "    lintian:"
  sed 's/^/      /' "$scratch/lintian.txt"
  check "lintian reports no errors" bash -c "! grep -q '^E:' '$scratch/lintian.txt'"
}

# --- The Linux archive ----------------------------------------------------------------------
check_archive() {
  echo "The Linux archive, unpacked and installed for a temporary user (both paths with spaces):"
  local home="$scratch/archive home" downloads="$scratch/My Downloads" cwd="$scratch/archive cwd"
  mkdir -p "$home" "$downloads" "$cwd"
  tar -xJf "$tarball" -C "$downloads"
  local dir=$downloads/$product-$version-linux-x86_64
  check "its binaries are stripped and name their debug files" \
    bash tools/check-debug-files.sh "$dir" dist-debug/linux
  # in_cwd COMMAND...: runs it, quietly, from a folder of its own, which must stay empty.
  in_cwd() {
    (cd "$cwd" && "$@" >/dev/null)
  }
  local install=(bash "$dir/install.sh")
  local status=0
  in_cwd env -u HOME XDG_DATA_HOME="$scratch/archive xdg" "${install[@]}" \
    2>"$scratch/archive-nohome.txt" || status=$?
  check "without HOME, install.sh stops at once, saying so, and writes nothing" \
    bash -c "[ $status -ne 0 ] && grep -q 'HOME is not set' '$scratch/archive-nohome.txt' &&
      [ ! -e '$scratch/archive xdg' ] && [ -z \"\$(ls -A '$cwd')\" ]"
  check "install.sh" in_cwd env HOME="$home" XDG_DATA_HOME= "${install[@]}"
  check "both VST3 bundles, the LV2 bundle and the CLAP file are in ~/.vst3, ~/.lv2 and ~/.clap" \
    test -f "$home/.vst3/$product.vst3/Contents/x86_64-linux/$product.so" -a \
    -f "$home/.vst3/$stereo.vst3/Contents/x86_64-linux/$stereo.so" -a \
    -f "$home/.lv2/$product.lv2/manifest.ttl" -a -f "$home/.clap/$product.clap"
  check "lv2ls lists both plug-ins from ~/.lv2" \
    bash -c "LV2_PATH='$home/.lv2' lv2ls | grep -qxF '$lv2_uri' &&
      LV2_PATH='$home/.lv2' lv2ls | grep -qxF '$lv2_stereo_uri'"
  local bundle
  for bundle in "${bundles[@]}"; do
    check "the installed ~/.vst3/$bundle.vst3 loads in the test host and processes" \
      bash -c "build/tests/host/orvo_output_render render '$home/.vst3/$bundle.vst3' \
        '$scratch/archive-$bundle.f64' >/dev/null && test -s '$scratch/archive-$bundle.f64'"
  done
  check "the installed orvo-render renders its demo with the installed bundle" \
    bash -c "cd '$downloads' && HOME='$home' '$home/.local/bin/orvo-render' --demo --quiet && test -s demo-out.wav"
  check "install.sh again (it replaces its files)" \
    in_cwd env HOME="$home" XDG_DATA_HOME= "${install[@]}"
  check "install.sh --uninstall" in_cwd env HOME="$home" XDG_DATA_HOME= "${install[@]}" --uninstall
  check "nothing of it is left in HOME" test -z "$(find "$home" -mindepth 1)"
  check "nothing is written in the folder it ran from" test -z "$(ls -A "$cwd")"
}

# --- Reproducibility ------------------------------------------------------------------------
check_reproducible() {
  echo "Reproducibility: a second clone, in another folder, built again:"
  local clone=$scratch/clone
  git clone -q --no-hardlinks "$root" "$clone"
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "  note: the working tree has uncommitted changes; the clone builds the last commit"
  fi
  # The libraries Debian does not package for MinGW (libpng, FreeType, GoogleTest), built
  # from Debian's sources into build-windows/deps, and the Debian 11 root the Linux release is
  # built against, are inputs like the compilers: reused (the root's files linked, not copied).
  mkdir -p "$clone/build-windows" "$clone/build-bullseye"
  cp -a build-windows/deps "$clone/build-windows/deps"
  "${as_root[@]}" cp -al build-bullseye/root "$clone/build-bullseye/root"
  cleanups+=("${as_root[*]} rm -rf '$clone/build-bullseye'")
  cleanups+=("stop_wine '$clone/build-windows/wine'")
  local start=$SECONDS
  (cd "$clone" && bash tools/package.sh >"$scratch/clone-package.log" 2>&1) ||
    { cat "$scratch/clone-package.log"; failures=$((failures + 1)); return; }
  echo "    second build and packaging: $((SECONDS - start)) s"
  stop_wine "$clone/build-windows/wine"
  local f
  for f in "$deb" "$zip" "$tarball"; do
    check "$(basename "$f") is the same bytes" cmp "$f" "$clone/$f"
  done
  check "dist-debug (every debug file, its build ID links) is the same" \
    diff -r --no-dereference dist-debug "$clone/dist-debug"
  local bundle
  for bundle in "${bundles[@]}"; do
    check "the Windows DLL $bundle.vst3 is the same bytes" \
      cmp "build-windows/$bundle.vst3/Contents/x86_64-win/$bundle.vst3" \
      "$clone/build-windows/$bundle.vst3/Contents/x86_64-win/$bundle.vst3"
  done
  for f in "$product.vst3/Contents/x86_64-linux/$product.so" \
    "$stereo.vst3/Contents/x86_64-linux/$stereo.so" "$product.lv2/$product.so" \
    "$product.lv2/${product}_ui.so" "$product.clap" tools/orvo-render/orvo-render; do
    check "build-release/$f is the same bytes" cmp "build-release/$f" "$clone/build-release/$f"
  done
  if cmp -s "$setup" "$clone/$setup"; then
    echo "    the NSIS installer is the same bytes too"
  else
    echo "    the NSIS installer differs ($(cmp "$setup" "$clone/$setup" | head -n1))"
  fi
}

steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(windows deb archive reproducible)
for step in "${steps[@]}"; do
  case $step in
    windows | deb | archive | reproducible) "check_$step" ;;
    *) echo "check-packages.sh: unknown check '$step'" >&2; exit 2 ;;
  esac
done
echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
