#!/usr/bin/env bash
# Makes the release files in dist/ from this tree on Debian 12:
#   OrvoVedidizOredevodur-VERSION-windows-x64-setup.exe  the Windows installer (NSIS)
#   OrvoVedidizOredevodur-VERSION-windows-x64.zip        the Windows bundle to copy by hand
#   orvovedidizoredevodur_VERSION-1_amd64.deb            the Debian package (debhelper)
#   OrvoVedidizOredevodur-VERSION-linux-x86_64.tar.gz    the Linux archive with install.sh
#   SHA256SUMS                                           their checksums
# It installs the packages it needs, builds the Linux tree in build/ and the Windows tree in
# build-windows/ (reusing them when present; a new build builds no tests or benchmarks), and
# assembles the files in build-package/. VERSION is the CMake project's version.
# Every file is reproducible: the same commit gives the same bytes, in any folder and at any
# time (SOURCE_DATE_EPOCH is the commit's time; archives are sorted, with fixed times and
# owners).
#   ORVO_JOBS=N   parallel compile jobs (default: all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# The VST3 bundles every release file ships, the mono and the stereo module: another module
# is one more name here. (The stereo LV2 plugin and CLAP descriptor live in the same LV2
# bundle and the same .clap file as the mono ones.)
vst3_bundles=(OrvoVedidizOredevodur OrvoVedidizOredevodurStereo)
lv2_bundle=OrvoVedidizOredevodur
clap_file=OrvoVedidizOredevodur

product=OrvoVedidizOredevodur
package=orvovedidizoredevodur
version=$(sed -n 's/^project(OrvoVedidizOredevodur VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package.sh: no project version in CMakeLists.txt" >&2; exit 1; }
debian_version=$(sed -n '1s/^[a-z0-9]* (\([^)]*\)).*/\1/p' packaging/debian/changelog)
if [ "${debian_version%-*}" != "$version" ]; then
  echo "package.sh: packaging/debian/changelog is at $debian_version, the project at $version" >&2
  exit 1
fi
grep -q "^## $version " CHANGELOG.md ||
  { echo "package.sh: CHANGELOG.md has no entry for $version" >&2; exit 1; }
jobs=${ORVO_JOBS:-$(nproc)}

# The commit's time for every time stamp; outside a git checkout the caller sets it.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C.UTF-8

# shellcheck source=tools/packages.sh
source tools/packages.sh
packages=(nsis debhelper dpkg-dev zip python3-markdown)
install_missing "${packages[@]}"

# The release flags, the same whether build/ was made by the tests or here: no debug
# information (the packages are stripped), no sanitizer.
release_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_SANITIZE=
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG")
if [ -f build/CMakeCache.txt ]; then
  cmake --preset default "${release_flags[@]}" >/dev/null
else
  bash tools/install-deps.sh
  cmake --preset default "${release_flags[@]}" -DORVO_BUILD_TESTS=OFF -DORVO_BUILD_BENCH=OFF \
    >/dev/null
fi
cmake --build --preset default -j"$jobs"

if [ -f build-windows/CMakeCache.txt ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j"$jobs"
else
  ORVO_JOBS=$jobs ORVO_WINDOWS_CMAKE_ARGS="-DORVO_BUILD_TESTS=OFF" bash tools/build-windows.sh
fi

work=$root/build-package
dist=$root/dist
rm -rf "$work" "$dist"
mkdir -p "$work" "$dist"

# Modes and times that do not depend on the machine or the moment: every file and folder
# of a tree gets the commit's time, folders and programs 755, other files 644.
normalize() {
  local tree=$1
  find "$tree" -type d -exec chmod 755 {} +
  find "$tree" -type f -exec chmod 644 {} +
  local exe
  for exe in "${@:2}"; do
    chmod 755 "$exe"
  done
  find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# A text file with Windows line ends.
crlf() {
  sed 's/\r$//; s/$/\r/' "$1" >"$2"
}

# The user's guide, with the pictures orvo-render draws from the plug-in itself (Debian's
# python3-markdown renders it: /usr/bin/python3, whatever else is first on PATH).
docs=$work/docs
mkdir -p "$docs/images"
render=(build/tools/orvo-render/orvo-render --bundle "build/$product.vst3" --quiet)
"${render[@]}" --set Threshold=-20 --set Slope=4 --curve "$docs/images/curve-ratio.png"
"${render[@]}" --set Threshold=-20 --set Slope=4 --set Softness=-3 \
  --curve "$docs/images/curve-hard-knee.png"
"${render[@]}" --set Threshold=-20 --set Slope=4 --set Color=0.3 --set Quality=0.05 \
  --curve "$docs/images/curve-color.png"
"${render[@]}" --set Threshold=-20 --set Slope=4 --set Color=-0.3 --set Quality=0.05 \
  --curve "$docs/images/curve-color-dip.png"
"${render[@]}" --demo --out-dir "$work/demo" >/dev/null
cp "$work/demo/demo-plot.png" "$work/demo/demo-curve.png" "$docs/images/"
cp docs/editor.png "$docs/images/editor.png"
# The stereo plugin's editor: the snapshot its bundle holds, drawn from the plugin object.
cp build/OrvoVedidizOredevodurStereo.vst3/Contents/Resources/Snapshots/9518E8CF2434673E6160CD1655D715C7_snapshot.png \
  "$docs/images/editor-stereo.png"
/usr/bin/python3 - docs/guide.md "$docs/guide.html" "$product $version" <<'PYTHON'
import sys, markdown
source, target, title = sys.argv[1:4]
body = markdown.markdown(open(source, encoding="utf-8").read(), extensions=["tables"])
style = """body{font-family:sans-serif;max-width:58em;margin:2em auto;padding:0 1em;line-height:1.45;color:#222}
table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:.3em .6em;vertical-align:top}
img{max-width:100%}code,pre{background:#f3f1ee}pre{padding:.6em;overflow-x:auto}"""
with open(target, "w", encoding="utf-8") as out:
    out.write('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
              f"<title>{title}: user's guide</title>\n<style>\n{style}\n</style>\n</head>\n"
              f"<body>\n{body}\n</body>\n</html>\n")
PYTHON
cp docs/orvo-render.1 "$docs/orvo-render.1"

# --- Windows: the zip and the installer ----------------------------------------------------
win_name=$product-$version-windows-x64
win=$work/windows/$win_name
mkdir -p "$win"
for bundle in "${vst3_bundles[@]}"; do
  cp -R "build-windows/$bundle.vst3" "$win/"
done
sed "s/@VERSION@/$version/g" packaging/windows/README.txt >"$work/windows/README.txt"
crlf "$work/windows/README.txt" "$win/README.txt"
crlf LICENSE "$win/LICENSE.txt"
crlf THIRD_PARTY_NOTICES "$win/THIRD_PARTY_NOTICES.txt"
crlf CHANGELOG.md "$win/CHANGELOG.txt"
cp "$docs/guide.html" "$win/"
cp -R "$docs/images" "$win/"
normalize "$win"
zip_file=$dist/$win_name.zip
(cd "$work/windows" && find "$win_name" | sort | zip -X -q -@ "$zip_file")

# The installer's file list: what it writes, and what its uninstaller removes.
nsis=$work/nsis
mkdir -p "$nsis"
cp -R "$win/." "$nsis/"
rm "$nsis/README.txt"
cp resources/img/PlugIn.ico "$nsis/PlugIn.ico"
{
  echo "; Written by tools/package.sh: every file the installer writes."
  # Apps & features shows the size of what is installed, in KiB.
  echo "!define ESTIMATED_SIZE_KB $(du -s -k --apparent-size --exclude=files.nsh "$nsis" | cut -f1)"
  echo "!macro InstallFiles"
  echo "  SetOutPath \"\$INSTDIR\""
  for f in LICENSE.txt THIRD_PARTY_NOTICES.txt CHANGELOG.txt guide.html PlugIn.ico; do
    echo "  File \"\${STAGE}/$f\""
  done
  echo "  SetOutPath \"\$INSTDIR\\images\""
  (cd "$nsis" && find images -type f | sort) | while read -r f; do
    echo "  File \"\${STAGE}/$f\""
  done
  for bundle in "${vst3_bundles[@]}"; do
    (cd "$nsis" && find "$bundle.vst3" -type d | sort) | while read -r d; do
      echo "  SetOutPath \"\$vst3Folder\\${d//\//\\}\""
      (cd "$nsis" && find "$d" -maxdepth 1 -type f | sort) | while read -r f; do
        echo "  File \"\${STAGE}/$f\""
      done
    done
  done
  # Explorer shows a bundle with its icon once the folder is read-only and desktop.ini hidden.
  for bundle in "${vst3_bundles[@]}"; do
    if [ -f "$nsis/$bundle.vst3/desktop.ini" ]; then
      echo "  SetFileAttributes \"\$vst3Folder\\$bundle.vst3\\desktop.ini\" HIDDEN|SYSTEM"
      echo "  SetFileAttributes \"\$vst3Folder\\$bundle.vst3\" READONLY"
    fi
  done
  echo "  SetOutPath \"\$INSTDIR\""
  echo "!macroend"
  echo "!macro UninstallFiles"
  for bundle in "${vst3_bundles[@]}"; do
    echo "  SetFileAttributes \"\$vst3Folder\\$bundle.vst3\" NORMAL"
    echo "  SetFileAttributes \"\$vst3Folder\\$bundle.vst3\\desktop.ini\" NORMAL"
    (cd "$nsis" && find "$bundle.vst3" -type f | sort) | while read -r f; do
      echo "  Delete \"\$vst3Folder\\${f//\//\\}\""
    done
    (cd "$nsis" && find "$bundle.vst3" -type d | sort -r) | while read -r d; do
      echo "  RMDir \"\$vst3Folder\\${d//\//\\}\""
    done
  done
  for f in LICENSE.txt THIRD_PARTY_NOTICES.txt CHANGELOG.txt guide.html PlugIn.ico; do
    echo "  Delete \"\$INSTDIR\\$f\""
  done
  (cd "$nsis" && find images -type f | sort) | while read -r f; do
    echo "  Delete \"\$INSTDIR\\${f//\//\\}\""
  done
  echo "  RMDir \"\$INSTDIR\\images\""
  echo "!macroend"
} >"$nsis/files.nsh"
# What the installer and the uninstaller check they can change before they change anything.
printf '!macro CheckFiles\n%s\n!macroend\n' \
  "$(sed -n 's/^  Delete /  !insertmacro CheckFile /p' "$nsis/files.nsh")" >>"$nsis/files.nsh"
setup_file=$dist/$win_name-setup.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$nsis" -DOUTFILE="$setup_file" \
  packaging/windows/installer.nsi

# --- Linux: the archive ----------------------------------------------------------------------
linux_name=$product-$version-linux-x86_64
linux=$work/linux/$linux_name
mkdir -p "$linux/vst3" "$linux/lv2" "$linux/clap" "$linux/bin" "$linux/doc"
for bundle in "${vst3_bundles[@]}"; do
  cp -R "build/$bundle.vst3" "$linux/vst3/"
done
cp -R "build/$lv2_bundle.lv2" "$linux/lv2/"
cp "build/$clap_file.clap" "$linux/clap/"
cp build/tools/orvo-render/orvo-render "$linux/bin/"
# Stripped as the Debian package's are: the archive ships no symbol tables.
find "$linux" -type f \( -name '*.so' -o -name '*.clap' -o -name orvo-render \) \
  -exec strip --strip-unneeded {} +
cp "$docs/guide.html" "$docs/orvo-render.1" "$linux/doc/"
cp -R "$docs/images" "$linux/doc/"
cp LICENSE THIRD_PARTY_NOTICES CHANGELOG.md packaging/linux/install.sh "$linux/"
sed "s/@VERSION@/$version/g" packaging/linux/README.txt >"$linux/README.txt"
normalize "$linux" "$linux/install.sh" "$linux/bin/orvo-render"
tar_file=$dist/$linux_name.tar.gz
(cd "$work/linux" && tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
  --numeric-owner --format=gnu -cf - "$linux_name") | gzip -n -9 >"$tar_file"

# --- Debian: the package, with debhelper ----------------------------------------------------
deb_dir=$work/debian/$package-$version
mkdir -p "$deb_dir/stage/vst3" "$deb_dir/stage/lv2" "$deb_dir/stage/clap" "$deb_dir/stage/bin" \
  "$deb_dir/stage/man" "$deb_dir/stage/doc"
cp -R packaging/debian "$deb_dir/debian"
for bundle in "${vst3_bundles[@]}"; do
  cp -R "build/$bundle.vst3" "$deb_dir/stage/vst3/"
done
cp -R "build/$lv2_bundle.lv2" "$deb_dir/stage/lv2/"
cp "build/$clap_file.clap" "$deb_dir/stage/clap/"
cp build/tools/orvo-render/orvo-render "$deb_dir/stage/bin/"
cp "$docs/orvo-render.1" "$deb_dir/stage/man/"
cp "$docs/guide.html" THIRD_PARTY_NOTICES "$deb_dir/stage/doc/"
cp -R "$docs/images" "$deb_dir/stage/doc/"
cp CHANGELOG.md "$deb_dir/"
normalize "$deb_dir/stage"
(cd "$deb_dir" && dpkg-buildpackage -b -us -uc >"$work/debian/build.log" 2>&1) ||
  { cat "$work/debian/build.log" >&2; exit 1; }
deb_file=${package}_${version}-1_amd64.deb
cp "$work/debian/$deb_file" "$dist/"

(cd "$dist" && sha256sum "$(basename "$setup_file")" "$(basename "$zip_file")" "$deb_file" \
  "$(basename "$tar_file")" >SHA256SUMS)
echo "Release files in dist/:"
(cd "$dist" && ls -l --time-style=+ | tail -n +2)
