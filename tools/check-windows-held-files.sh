#!/usr/bin/env bash
# Checks that a program holding a file of the installed plug-in, as a running host holds its
# DLL, stops the Windows installer and uninstaller before they change anything, under wine64 in
# a fresh prefix of its own with a private display (tools/check-packages.sh windows runs it,
# after tools/package.sh; tools/build-windows.sh installs MinGW-w64, Wine and Xvfb):
#   - an earlier version (0.9.0, with every file different) is installed beside Other.vst3;
#   - while a program holds one of its files (the mono DLL or the CLAP file, loaded as a host
#     loads it; the stereo bundle's moduleinfo.json, opened without sharing its writing or
#     deletion), a silent install over it and a silent uninstall end with exit code 3 and
#     change nothing: every file by its hash, the Apps & features entry, no removal at the
#     next restart;
#   - with the DLL loaded, the interactive uninstaller and installer name it and ask for the
#     program to be closed, ask again on Retry while it is held, and change nothing on Cancel;
#   - once the program has ended, the silent install writes the release's files and the silent
#     uninstall removes them all, and Other.vst3 is there throughout.
# The uninstaller runs in its folder (`Uninstall.exe /S _?=<its folder>`), from a batch file
# as a script runs it: that is how its exit code reaches the caller.
#   tools/check-windows-held-files.sh [SETUP]   (default: the installer in dist/)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

product=OrvoVedidizOredevodur
stereo=OrvoVedidizOredevodurStereo
version=$(sed -n 's/^project(OrvoVedidizOredevodur VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
setup=${1:-dist/$product-$version-windows-x64-setup.exe}
stage=$root/build-package/nsis
for f in "$setup" "$stage/files.nsh"; do
  [ -f "$f" ] || { echo "check-windows-held-files.sh: $f is missing: run tools/package.sh first" >&2; exit 1; }
done
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" >/dev/null ||
  { echo "check-windows-held-files.sh: no $compiler: run tools/build-windows.sh first" >&2; exit 1; }

failures=0
check() { # description command...
  local what=$1
  shift
  if "$@"; then
    echo "    ok: $what"
  else
    failures=$((failures + 1))
    echo "    FAILED: $what"
  fi
}

scratch=$(mktemp -d)
export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
cleanup() {
  touch "$scratch/stop"
  bash tools/wine-prefix.sh stop || true
  rm -rf "$scratch"
}
trap cleanup EXIT
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine64
win_path() { # a path of this machine as Wine's programs see it
  local path=${1//\//\\}
  echo "Z:$path"
}

"$compiler" -std=c++20 -O2 -Wall -Wextra -Werror -municode -static \
  -o "$scratch/InstallerHelper.exe" tests/packaging/windows/InstallerHelper.cpp
helper() { timeout 120 "$wine" "$scratch/InstallerHelper.exe" "$@"; }
# The earlier version, built from the release's staged files with a byte added to each, so
# that each file of it differs from the release's (and compressed faster than a release).
cp -R "$stage" "$scratch/old-stage"
find "$scratch/old-stage" -type f ! -name files.nsh -exec sh -c 'printf "\n" >>"$1"' sh {} \;
makensis -V1 "-XSetCompressor /FINAL zlib" -DVERSION=0.9.0 -DSTAGE="$scratch/old-stage" \
  -DOUTFILE="$scratch/old-setup.exe" packaging/windows/installer.nsi >/dev/null
# (Made before the prefix: an installer started a few seconds after the prefix was seen to
# wait ten seconds for Wine's desktop.)
bash tools/wine-prefix.sh
DISPLAY=$(cat "$WINEPREFIX/.orvo-display")
export DISPLAY

drive=$WINEPREFIX/drive_c
vst3="$drive/Program Files/Common Files/VST3"
vst3_win='C:\Program Files\Common Files\VST3'
installed_win="C:\\Program Files\\Orvo Audio\\$product"
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
mkdir -p "$vst3/Other.vst3/Contents/x86_64-win"
echo "another plug-in" >"$vst3/Other.vst3/Contents/x86_64-win/Other.vst3"
listing() { # what there is of the product's folder and the VST3 and CLAP folders
  (cd "$drive/Program Files" &&
    { find "Orvo Audio" "Common Files/VST3" "Common Files/CLAP" 2>/dev/null || true; } | sort)
}
listing >"$scratch/before.txt"

# The installed product as a whole: every file with its hash and every folder, the Apps &
# features entry, and whether a file of Program Files is to be removed at the next restart.
state() {
  local f
  listing | while read -r f; do
    if [ -f "$drive/Program Files/$f" ]; then
      echo "$(sha256sum <"$drive/Program Files/$f" | cut -c1-64) $f"
    else
      echo "folder $f"
    fi
  done
  "$wine" reg query "$key" /reg:64 2>/dev/null | tr -d '\r' || true
  echo "removals at restart: $("$wine" reg query \
    'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations \
    /reg:64 2>/dev/null | grep -ci 'program files' || true)"
}
unchanged() { state >"$scratch/now.txt" && cmp -s "$scratch/installed.txt" "$scratch/now.txt"; }
ended_unchanged() { test "$1" = 3 && unchanged; } # exit-code: 3, and nothing changed
says() { # text-file line phrase...: the message has the line, and each phrase
  local text=$1 line=$2
  shift 2
  tr -d '\r' <"$text" >"$text.lines"
  grep -qxF "$line" "$text.lines" || return 1
  local phrase
  for phrase in "$@"; do
    grep -qF "$phrase" "$text.lines" || return 1
  done
}

# The uninstaller as a script runs it, in its folder, silent or not.
printf '@echo off\r\n"%s\\Uninstall.exe" /S _?=%s\r\nexit /b %%errorlevel%%\r\n' \
  "$installed_win" "$installed_win" >"$scratch/uninstall.bat"
printf '@echo off\r\n"%s\\Uninstall.exe" _?=%s\r\nexit /b %%errorlevel%%\r\n' \
  "$installed_win" "$installed_win" >"$scratch/uninstall-interactive.bat"
run() { # program arguments...: its exit code
  local status=0
  timeout 300 "$wine" "$@" </dev/null >/dev/null 2>&1 || status=$?
  echo "$status"
}

check "an earlier version (0.9.0) installs silently" test "$(run "$scratch/old-setup.exe" /S)" = 0
state >"$scratch/installed.txt"

holder=
hold() { # load|open FILE: a program holds FILE until release
  rm -f "$scratch/stop"
  "$wine" "$scratch/InstallerHelper.exe" hold "$1" "$2" "$(win_path "$scratch/stop")" \
    </dev/null >"$scratch/holder.txt" 2>&1 &
  holder=$!
  local _
  for _ in $(seq 300); do
    grep -q holding "$scratch/holder.txt" 2>/dev/null && return 0
    sleep 0.1
  done
  cat "$scratch/holder.txt"
  return 1
}
release() {
  touch "$scratch/stop"
  wait "$holder" || true
}

dll="$vst3_win\\$product.vst3\\Contents\\x86_64-win\\$product.vst3"
resource="$vst3_win\\$stereo.vst3\\Contents\\Resources\\moduleinfo.json"
clap="C:\\Program Files\\Common Files\\CLAP\\$product.clap"
holders=("load|$dll|the mono DLL is loaded" "load|$clap|the CLAP file is loaded"
  "open|$resource|the stereo moduleinfo.json is held open")
for entry in "${holders[@]}"; do
  IFS='|' read -r how file what <<<"$entry"
  check "$what (by a program)" hold "$how" "$file"
  check "while $what, the silent install ends with exit code 3 and changes nothing" \
    ended_unchanged "$(run "$setup" /S)"
  check "while $what, the silent uninstall ends with exit code 3 and changes nothing" \
    ended_unchanged "$(run cmd /c "$(win_path "$scratch/uninstall.bat")")"
  # The messages, once: for the loaded DLL.
  if [ "$file" = "$dll" ]; then
    # The uninstaller's confirmation page (Uninstall), then its message, answered Cancel, then
    # Close. (A program whose windows do not come is stopped.)
    touch "$scratch/uninstall-box.txt"
    timeout 300 "$wine" cmd /c "$(win_path "$scratch/uninstall-interactive.bat")" \
      </dev/null >/dev/null 2>&1 &
    program=$!
    { helper press 1 && helper box cancel >"$scratch/uninstall-box.txt" && helper press 2; } ||
      { cat "$scratch/uninstall-box.txt"; kill "$program"; }
    status=0
    wait "$program" || status=$?
    check "the uninstaller's message names the DLL and asks for its host to be closed" \
      says "$scratch/uninstall-box.txt" "$dll" "Close every program that has the plug-in loaded" \
      "Cancel keeps $product installed"
    check "the uninstaller, cancelled there, ends with exit code 3 and changes nothing" \
      ended_unchanged "$status"
    # The installer's welcome and licence pages, then its message: Retry while the DLL is still
    # held brings it back, Cancel stops, then Close.
    timeout 300 "$wine" "$setup" </dev/null >/dev/null 2>&1 &
    program=$!
    touch "$scratch/install-box.txt" "$scratch/install-box-again.txt"
    { helper press 1 && helper press 1 && helper box retry >"$scratch/install-box.txt" &&
      helper box cancel >"$scratch/install-box-again.txt" && helper press 2; } ||
      { cat "$scratch/install-box.txt" "$scratch/install-box-again.txt"; kill "$program"; }
    status=0
    wait "$program" || status=$?
    check "the installer's message names the DLL and asks for its host to be closed" \
      says "$scratch/install-box.txt" "$dll" "Close every program that has the plug-in loaded" \
      "nothing is changed"
    check "the installer asks again on Retry while the DLL is held" \
      says "$scratch/install-box-again.txt" "$dll" "Close every program that has the plug-in loaded"
    check "the installer, cancelled there, ends with exit code 3 and changes nothing" \
      ended_unchanged "$status"
  fi
  release
done

check "once the program has ended, the silent install exits 0" test "$(run "$setup" /S)" = 0
same_as_release() { # every staged file is installed, in the VST3 or CLAP folder or the product's
  local f target
  while read -r f; do
    case $f in
      *.vst3/*) target=$vst3/$f ;;
      *.clap) target="$drive/Program Files/Common Files/CLAP/$f" ;;
      *) target="$drive/Program Files/Orvo Audio/$product/$f" ;;
    esac
    cmp -s "$stage/$f" "$target" || { echo "      not the release's: $f"; return 1; }
  done < <(cd "$stage" && find . -type f ! -name files.nsh | sed 's|^\./||')
}
check "... and installs the release's files" same_as_release
check "... and its version in Apps & features" \
  bash -c "'$wine' reg query '$key' /v DisplayVersion /reg:64 2>/dev/null | grep -q ' $version'"
check "the silent uninstall exits 0" \
  test "$(run cmd /c "$(win_path "$scratch/uninstall.bat")")" = 0
check "... and removes the Apps & features entry" \
  bash -c "! '$wine' reg query '$key' /reg:64 >/dev/null 2>&1"
# The uninstaller ran in its folder, and leaves itself to its caller to delete.
rm -f "$drive/Program Files/Orvo Audio/$product/Uninstall.exe"
rmdir "$drive/Program Files/Orvo Audio/$product" "$drive/Program Files/Orvo Audio" 2>/dev/null || true
listing >"$scratch/after.txt"
check "... and every file it installed, but itself" cmp -s "$scratch/before.txt" "$scratch/after.txt"
check "Other.vst3 is still there" test -f "$vst3/Other.vst3/Contents/x86_64-win/Other.vst3"
[ "$failures" -eq 0 ]
