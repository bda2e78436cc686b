#!/usr/bin/env bash
# Makes the release files in dist/ from this tree on Debian 12:
#   OrvoVedidizOredevodur-VERSION-windows-x64-setup.exe  the Windows installer (NSIS)
#   OrvoVedidizOredevodur-VERSION-windows-x64.zip        the Windows bundle to copy by hand
#   orvovedidizoredevodur_VERSION-1_amd64.deb            the Debian package (debhelper)
#   OrvoVedidizOredevodur-VERSION-linux-x86_64.tar.xz    the Linux archive with install.sh
#   SHA256SUMS                                           their checksums
# It installs the packages it needs, builds the Linux release in build-release/ (the release
# preset: Debian 12's GCC against Debian 11, which tools/bullseye-root.sh makes in
# build-bullseye/root, so that the binaries load on glibc 2.31 and later) and the Windows tree
# in build-windows/ (reusing them when present; a new Windows build builds no tests or
# benchmarks), and assembles the files in build-package/ and, beside dist/, dist-debug/ with
# the debug data of every binary they ship (not shipped). VERSION is the CMake project's version.
# Every file is reproducible: the same commit gives the same bytes, in any folder and at any
# time (SOURCE_DATE_EPOCH is the commit's time; archives are sorted, with fixed times and
# owners). So the files are a commit's: a tree with uncommitted changes to tracked files is
# refused before anything is built, and the release files hold exactly the files the lists
# below name, each written by this run's build (what the builds make for a release is removed
# before they run, and a file the lists do not name stops it).
#   ORVO_JOBS=N         parallel compile jobs (default: all cores)
#   ORVO_ALLOW_DIRTY=1  builds from uncommitted changes all the same: VERSION becomes
#                       VERSION-dirty in the release files' names, their READMEs, the guide's
#                       title and the Debian package's version (the plug-ins and the
#                       installer's version fields keep the number, which has no room for it)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# The VST3 bundles every release file ships, the mono and the stereo module: another module
# is one more name here. (The stereo LV2 plugin and CLAP descriptor live in the same LV2
# bundle and the same .clap file as the mono ones.)
vst3_bundles=(OrvoVedidizOredevodur OrvoVedidizOredevodurStereo)
lv2_bundle=OrvoVedidizOredevodur
clap_file=OrvoVedidizOredevodur
# Each VST3 bundle's class ID, which names its snapshot.
declare -A class_ids=([OrvoVedidizOredevodur]=F2AEE70D00DE4F4E5172697833747078
  [OrvoVedidizOredevodurStereo]=9518E8CF2434673E6160CD1655D715C7)
# The LV2 bundle's files: both plugins' binary, Turtle files and presets, and the editors' binary.
lv2_files=("$lv2_bundle.so" "${lv2_bundle}_ui.so" manifest.ttl "$lv2_bundle.ttl" presets.ttl
  OrvoVedidizOredevodurStereo.ttl stereo-presets.ttl)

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

# A git checkout of its own (not a folder inside another project's checkout).
checkout=0
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  checkout=1
fi

# The version the release files carry: the project's, or marked as not a commit's.
release_version=$version
if [ "$checkout" = 1 ]; then
  changes=$(git status --porcelain --untracked-files=no)
  if [ -n "$changes" ]; then
    if [ "${ORVO_ALLOW_DIRTY:-0}" != 1 ]; then
      {
        echo "package.sh: the tree has uncommitted changes:"
        sed 's/^/  /' <<<"$changes"
        echo "The release files would carry the commit's version and time but not its contents:"
        echo "commit or stash the changes, or set ORVO_ALLOW_DIRTY=1 for files marked $version-dirty."
      } >&2
      exit 1
    fi
    release_version=$version-dirty
    echo "package.sh: uncommitted changes (ORVO_ALLOW_DIRTY=1): the release files are" \
      "$release_version, not a release" >&2
  fi
fi

# The commit's time for every time stamp; outside a git checkout the caller sets it.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if [ "$checkout" = 0 ]; then
    echo "package.sh: not a git checkout: set SOURCE_DATE_EPOCH to the sources' time" >&2
    exit 1
  fi
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH
export TZ=UTC LC_ALL=C.UTF-8

# shellcheck source=tools/packages.sh
source tools/packages.sh
packages=(nsis debhelper dpkg-dev zip python3-markdown)
install_missing "${packages[@]}"

# What the builds make for a release, each item with its files (relative to a folder item).
linux_build=build-release
linux_items=()
windows_items=()
for bundle in "${vst3_bundles[@]}"; do
  linux_items+=("$linux_build/$bundle.vst3")
  windows_items+=("build-windows/$bundle.vst3")
done
windows_items+=("build-windows/$clap_file.clap")
linux_items+=("$linux_build/$lv2_bundle.lv2" "$linux_build/$clap_file.clap"
  "$linux_build/tools/orvo-render/orvo-render")

item_files() { # item: its files, one a line
  local item=$1 name
  name=${item##*/}
  name=${name%.*}
  case $item in
    "$linux_build"/*.vst3 | build-windows/*.vst3)
      echo Contents/Resources/moduleinfo.json
      echo "Contents/Resources/Snapshots/${class_ids[$name]}_snapshot.png"
      ;;&
    "$linux_build"/*.vst3) echo "Contents/x86_64-linux/$name.so" ;;
    build-windows/*.vst3) printf '%s\n' "Contents/x86_64-win/$name.vst3" desktop.ini PlugIn.ico ;;
    "$linux_build"/*.lv2) printf '%s\n' "${lv2_files[@]}" ;;
  esac
}

# An item the build wrote, holding exactly its files.
check_item() { # item
  local item=$1 expected actual
  [ -e "$item" ] || { echo "package.sh: the build wrote no $item" >&2; exit 1; }
  [ -d "$item" ] || return 0
  expected=$(item_files "$item" | LC_ALL=C sort)
  actual=$(find "$item" ! -type d -printf '%P\n' | LC_ALL=C sort)
  if [ "$expected" != "$actual" ]; then
    {
      echo "package.sh: $item does not hold the files its lists in tools/package.sh name:"
      diff <(echo "$expected") <(echo "$actual") |
        sed -n 's/^< /  missing: /p; s/^> /  not in the lists: /p'
    } >&2
    exit 1
  fi
}

# Copies an item's files into a folder.
stage() { # item folder
  local item=$1 target=$2/${1##*/} file
  if [ -d "$item" ]; then
    while read -r file; do
      mkdir -p "$(dirname "$target/$file")"
      cp "$item/$file" "$target/$file"
    done < <(item_files "$item")
  else
    cp "$item" "$target"
  fi
}

# Whatever an earlier build left in those items (a file it no longer writes, a module it no
# longer builds) goes: each of them is written again by the builds below.
rm -rf "${linux_items[@]}" "${windows_items[@]}"

# The Linux release (the release preset: no debug information, the packages are stripped; no
# sanitizer; the release targets only) against the Debian 11 root.
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
  bash tools/install-deps.sh
fi
bash tools/bullseye-root.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs"

if [ -f build-windows/CMakeCache.txt ]; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j"$jobs"
else
  ORVO_JOBS=$jobs ORVO_WINDOWS_CMAKE_ARGS="-DORVO_BUILD_TESTS=OFF" bash tools/build-windows.sh
fi
for item in "${linux_items[@]}" "${windows_items[@]}"; do
  check_item "$item"
done

work=$root/build-package
dist=$root/dist
debug_dist=$root/dist-debug
rm -rf "$work" "$dist" "$debug_dist"
mkdir -p "$work" "$dist" "$debug_dist"

# The release files ship no symbol table and no debug data: each binary's goes into a file of
# its own in dist-debug/ (kept with the release, not shipped), at the binary's place in the
# release file with .debug added, and the binary names it in its .gnu_debuglink (the file's
# name and CRC). A Linux one is also found by its build ID, under .build-id/ (gdb's
# `set debug-file-directory dist-debug/linux`). Both come from the binary's bytes alone, so
# they are as reproducible as the binary.
split_debug() { # objcopy strip tree folder: strips the binaries of tree (objcopy's strip option
  #               strip), their debug files in folder
  local objcopy=$1 strip=$2 tree=$3 folder=$4 relative binary debug_file id link
  while read -r relative; do
    binary=$tree/$relative
    debug_file=$folder/$relative.debug
    mkdir -p "$(dirname "$debug_file")"
    "$objcopy" --only-keep-debug "$binary" "$debug_file"
    chmod 644 "$debug_file"
    "$objcopy" "$strip" "$binary"
    (cd "$(dirname "$debug_file")" &&
      "$objcopy" --add-gnu-debuglink="$(basename "$debug_file")" "$binary")
    id=$({ LC_ALL=C readelf -n "$debug_file" 2>/dev/null || true; } | sed -n 's/^ *Build ID: *//p')
    if [ -n "$id" ]; then
      link=$folder/.build-id/${id:0:2}/${id:2}.debug
      mkdir -p "$(dirname "$link")"
      ln -sfn "$(realpath --relative-to="$(dirname "$link")" "$debug_file")" "$link"
    fi
  done < <(cd "$tree" && find . -type f \( -name '*.so' -o -name '*.clap' -o -name '*.vst3' -o \
    -name orvo-render \) | sed 's|^\./||' | LC_ALL=C sort)
}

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
render=("$linux_build/tools/orvo-render/orvo-render" --bundle "$linux_build/$product.vst3" --quiet)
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
cp "$linux_build"/OrvoVedidizOredevodurStereo.vst3/Contents/Resources/Snapshots/9518E8CF2434673E6160CD1655D715C7_snapshot.png \
  "$docs/images/editor-stereo.png"
/usr/bin/python3 - docs/guide.md "$docs/guide.html" "$product $release_version" <<'PYTHON'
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
win_name=$product-$release_version-windows-x64
win=$work/windows/$win_name
mkdir -p "$win"
for item in "${windows_items[@]}"; do
  stage "$item" "$win"
done
sed "s/@VERSION@/$release_version/g" packaging/windows/README.txt >"$work/windows/README.txt"
crlf "$work/windows/README.txt" "$win/README.txt"
crlf LICENSE "$win/LICENSE.txt"
crlf THIRD_PARTY_NOTICES "$win/THIRD_PARTY_NOTICES.txt"
crlf CHANGELOG.md "$win/CHANGELOG.txt"
cp "$docs/guide.html" "$win/"
cp -R "$docs/images" "$win/"
# (A DLL keeps symbols that --strip-unneeded deems needed: none of them is.)
split_debug x86_64-w64-mingw32-objcopy --strip-all "$win" "$debug_dist/windows"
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
  # The CLAP file (both plugins), in the folder every CLAP host looks in.
  echo "  SetOutPath \"\$clapFolder\""
  echo "  File \"\${STAGE}/$clap_file.clap\""
  echo "  SetOutPath \"\$INSTDIR\""
  echo "!macroend"
  echo "!macro UninstallFiles"
  echo "  Delete \"\$clapFolder\\$clap_file.clap\""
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
linux_name=$product-$release_version-linux-x86_64
linux=$work/linux/$linux_name
mkdir -p "$linux/vst3" "$linux/lv2" "$linux/clap" "$linux/bin" "$linux/doc"
for bundle in "${vst3_bundles[@]}"; do
  stage "$linux_build/$bundle.vst3" "$linux/vst3"
done
stage "$linux_build/$lv2_bundle.lv2" "$linux/lv2"
stage "$linux_build/$clap_file.clap" "$linux/clap"
stage "$linux_build/tools/orvo-render/orvo-render" "$linux/bin"
split_debug objcopy --strip-unneeded "$linux" "$debug_dist/linux"
cp "$docs/guide.html" "$docs/orvo-render.1" "$linux/doc/"
cp -R "$docs/images" "$linux/doc/"
cp LICENSE THIRD_PARTY_NOTICES CHANGELOG.md packaging/linux/install.sh "$linux/"
sed "s/@VERSION@/$release_version/g" packaging/linux/README.txt >"$linux/README.txt"
normalize "$linux" "$linux/install.sh" "$linux/bin/orvo-render"
# xz on one thread: its output depends on the input alone (several threads would cut it into
# blocks by their number).
tar_file=$dist/$linux_name.tar.xz
(cd "$work/linux" && tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
  --numeric-owner --format=gnu -cf - "$linux_name") | xz -9 -T1 -c >"$tar_file"

# --- Debian: the package, with debhelper ----------------------------------------------------
deb_dir=$work/debian/$package-$version
mkdir -p "$deb_dir/stage/vst3" "$deb_dir/stage/lv2" "$deb_dir/stage/clap" "$deb_dir/stage/bin" \
  "$deb_dir/stage/man" "$deb_dir/stage/doc"
cp -R packaging/debian "$deb_dir/debian"
# The package's version: the changelog's, with the upstream part marked when it is.
sed -i "1s/($version-/($release_version-/" "$deb_dir/debian/changelog"
for bundle in "${vst3_bundles[@]}"; do
  stage "$linux_build/$bundle.vst3" "$deb_dir/stage/vst3"
done
stage "$linux_build/$lv2_bundle.lv2" "$deb_dir/stage/lv2"
stage "$linux_build/$clap_file.clap" "$deb_dir/stage/clap"
stage "$linux_build/tools/orvo-render/orvo-render" "$deb_dir/stage/bin"
# The same binaries as the archive's, in the same places: the same debug files again.
split_debug objcopy --strip-unneeded "$deb_dir/stage" "$debug_dist/linux"
cp "$docs/orvo-render.1" "$deb_dir/stage/man/"
cp "$docs/guide.html" THIRD_PARTY_NOTICES "$deb_dir/stage/doc/"
cp -R "$docs/images" "$deb_dir/stage/doc/"
cp CHANGELOG.md "$deb_dir/"
normalize "$deb_dir/stage"
(cd "$deb_dir" && dpkg-buildpackage -b -us -uc >"$work/debian/build.log" 2>&1) ||
  { cat "$work/debian/build.log" >&2; exit 1; }
deb_file=${package}_${release_version}-${debian_version##*-}_amd64.deb
cp "$work/debian/$deb_file" "$dist/"

(cd "$dist" && sha256sum "$(basename "$setup_file")" "$(basename "$zip_file")" "$deb_file" \
  "$(basename "$tar_file")" >SHA256SUMS)
echo "Release files in dist/:"
(cd "$dist" && ls -l --time-style=+ | tail -n +2)
