#!/usr/bin/env bash
# Tests what tools/package.sh refuses and what it leaves out, in a temporary clone of this
# commit and without compiling: a stand-in for cmake "builds" by copying the release outputs
# of build-release/ and build-windows/ into the clone (run it after tools/package.sh, which
# checked them), and the rest of package.sh runs as for a release.
#   dirty tree    a modified, a staged and a deleted tracked file are each refused before
#                 anything is built
#   the lists     a build that lacks a listed file (with an old one where it belongs), or
#                 writes a file the lists do not name, stops package.sh before any release file
#   leftovers     files earlier builds left in the bundles of build-release/ and build-windows/
#                 reach no release file (and an untracked file does not stop package.sh)
#   marked        ORVO_ALLOW_DIRTY=1 builds from a modified tree, the files marked VERSION-dirty
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

product=OrvoVedidizOredevodur
stereo=OrvoVedidizOredevodurStereo
version=$(sed -n 's/^project(OrvoVedidizOredevodur VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
# What the builds make for a release.
items=("build-release/$product.vst3" "build-release/$stereo.vst3" "build-release/$product.lv2"
  "build-release/$product.clap" build-release/tools/orvo-render/orvo-render
  "build-windows/$product.vst3" "build-windows/$stereo.vst3" "build-windows/$product.clap")
for item in "${items[@]}"; do
  [ -e "$item" ] || { echo "check-package-guards.sh: no $item: run tools/package.sh first" >&2; exit 1; }
done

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
trap 'rm -rf "$scratch"' EXIT
clone=$scratch/clone
git clone -q --no-hardlinks "$root" "$clone"
# Configured trees, so that package.sh reuses them instead of installing and building, and the
# Debian 11 root the release is built against (only named: nothing is compiled).
mkdir -p "$clone/build-release" "$clone/build-windows"
touch "$clone/build-release/CMakeCache.txt" "$clone/build-windows/CMakeCache.txt"
ln -s "$root/build-bullseye" "$clone/build-bullseye"

# cmake without compiling: configuring does nothing; building a preset writes the real build's
# release outputs into the clone, over what its folders hold (as a build writes its outputs),
# all but FAKE_SKIP, and FAKE_EXTRA besides.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/cmake" <<'CMAKE'
#!/usr/bin/env bash
set -euo pipefail
echo "cmake $*" >>"$FAKE_LOG"
[ "$1" = --build ] || exit 0
case $3 in
  release) tree=build-release ;;
  windows) tree=build-windows ;;
  *) exit 1 ;;
esac
for item in $FAKE_ITEMS; do
  if [[ $item != $tree/* ]] || [ "$item" = "${FAKE_SKIP:-}" ]; then
    continue
  fi
  if [ -d "$FAKE_REAL/$item" ]; then
    mkdir -p "$item"
    cp -R "$FAKE_REAL/$item/." "$item/"
  else
    mkdir -p "$(dirname "$item")"
    cp "$FAKE_REAL/$item" "$item"
  fi
done
if [[ ${FAKE_EXTRA:-} == $tree/* ]]; then
  echo "a file of a newer build" >"$FAKE_EXTRA"
fi
CMAKE
chmod 755 "$scratch/bin/cmake"
export FAKE_REAL=$root FAKE_ITEMS="${items[*]}" FAKE_LOG=$scratch/cmake.log

# package NAME [VARIABLE=VALUE...]: package.sh in the clone from a fresh start (no release
# files, no cmake calls yet); its exit status in $status, its output in $scratch/NAME.log.
package() {
  local name=$1
  shift
  rm -rf "$clone/dist" "$clone/build-package" "$FAKE_LOG"
  status=0
  (cd "$clone" && env PATH="$scratch/bin:$PATH" "$@" bash tools/package.sh) \
    >"$scratch/$name.log" 2>&1 || status=$?
}
# Whether package.sh stopped before building or writing release files, saying why.
stopped() { # name message
  [ "$status" -ne 0 ] && grep -qF -- "$2" "$scratch/$1.log" && [ ! -e "$clone/dist" ]
}
# Puts the clone back at the commit, its ignored build folders kept.
restore() {
  (cd "$clone" && git reset -q --hard && git clean -q -f)
}

echo "package.sh on a tree with uncommitted changes:"
dirty_cases=(
  "a modified file|README.md|echo more >>README.md"
  "a staged change|README.md|echo more >>README.md && git add README.md"
  "a deleted file|LICENSE|rm LICENSE"
)
for entry in "${dirty_cases[@]}"; do
  IFS='|' read -r what file change <<<"$entry"
  (cd "$clone" && bash -c "$change")
  package dirty
  check "$what ($file) is refused before anything is built" \
    bash -c "[ $status -ne 0 ] && grep -qF 'uncommitted changes' '$scratch/dirty.log' &&
      grep -qF ' $file' '$scratch/dirty.log' && [ ! -e '$FAKE_LOG' ] && [ ! -e '$clone/dist' ]"
  restore
done

echo "package.sh on builds that do not make what the release files list:"
echo "an old module" >"$clone/build-release/$product.clap"
package no-clap FAKE_SKIP="build-release/$product.clap"
check "a CLAP file the build no longer writes stops it (the old one is not shipped)" \
  stopped no-clap "the build wrote no build-release/$product.clap"
extra=build-windows/$stereo.vst3/Contents/Resources/extra.json
package extra FAKE_EXTRA="$extra"
check "a file the build writes and the lists do not name stops it" \
  stopped extra "not in the lists: Contents/Resources/extra.json"

echo "package.sh over leftovers of earlier builds:"
leftovers=("build-release/$product.vst3/Contents/Resources/leftover.json"
  "build-release/$product.lv2/leftover.ttl" "build-windows/$stereo.vst3/Contents/x86_64-win/leftover.dll")
for f in "${leftovers[@]}"; do
  mkdir -p "$clone/$(dirname "$f")"
  echo "left by an earlier build" >"$clone/$f"
done
echo "a note" >"$clone/untracked-note.txt"
package leftovers
check "package.sh succeeds (an untracked file is no change to the commit)" test "$status" -eq 0
dist=$clone/dist
if [ "$status" -eq 0 ]; then
  {
    tar -tJf "$dist/$product-$version-linux-x86_64.tar.xz"
    /usr/bin/python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' \
      "$dist/$product-$version-windows-x64.zip"
    dpkg-deb -c "$dist/orvovedidizoredevodur_$version-1_amd64.deb"
    cat "$clone/build-package/nsis/files.nsh"
  } >"$scratch/contents.txt"
  check "no leftover is in the archive, the zip, the .deb or the installer's file list" \
    bash -c "! grep -q leftover '$scratch/contents.txt'"
  check "the release files hold both VST3 modules" \
    bash -c "[ \$(grep -c -e 'x86_64-linux/$stereo.so' -e 'x86_64-win/$stereo.vst3' \
      '$scratch/contents.txt') -ge 4 ]"
else
  cat "$scratch/leftovers.log"
fi
restore

echo "package.sh with ORVO_ALLOW_DIRTY=1 on a modified tree:"
echo more >>"$clone/README.md"
package marked ORVO_ALLOW_DIRTY=1
check "package.sh succeeds, saying the files are not a release" \
  bash -c "[ $status -eq 0 ] && grep -qF '$version-dirty, not a release' '$scratch/marked.log'"
if [ "$status" -eq 0 ]; then
  marked=("$product-$version-dirty-windows-x64-setup.exe" "$product-$version-dirty-windows-x64.zip"
    "orvovedidizoredevodur_$version-dirty-1_amd64.deb" "$product-$version-dirty-linux-x86_64.tar.xz")
  check "every release file is named $version-dirty, and SHA256SUMS lists them" \
    bash -c "cd '$dist' && [ \"\$(ls | sort)\" = \"\$(printf '%s\n' ${marked[*]} SHA256SUMS | sort)\" ] &&
      sha256sum --quiet -c SHA256SUMS"
  check "the .deb's version is $version-dirty-1" \
    test "$(dpkg-deb -f "$dist/${marked[2]}" Version)" = "$version-dirty-1"
  check "the archive's README names $version-dirty" \
    bash -c "tar -xJOf '$dist/${marked[3]}' '$product-$version-dirty-linux-x86_64/README.txt' |
      head -n1 | grep -qF '$version-dirty'"
else
  cat "$scratch/marked.log"
fi

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
