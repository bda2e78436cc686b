#!/usr/bin/env bash
# Makes build-bullseye/root, a Debian 11 system (glibc 2.31), with mmdebstrap from Debian's
# archive: the C library, headers and libraries the Linux release is built against
# (cmake/linux-x86_64-bullseye.cmake, the release preset), and the system
# tools/check-old-glibc.sh runs the release in. A root made earlier with the same packages
# and mirror is kept. Its absolute symbolic links are made relative, so that the compiler,
# which reads the root from outside, finds the root's files and not this machine's.
#   ORVO_BULLSEYE_MIRROR=URL  Debian's archive for bullseye (default http://deb.debian.org/debian)
set -euo pipefail
cd "$(dirname "$0")/.."

mirror=${ORVO_BULLSEYE_MIRROR:-http://deb.debian.org/debian}
root=build-bullseye/root
packages=(
  # What the release links against (the editors' X11, FreeType, fontconfig and libpng, and
  # orvo-render's libsndfile), the header-only Boost and LV2, and the test hosts' GoogleTest.
  libc6-dev libx11-dev libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev libsndfile1-dev
  libboost-dev lv2-dev libgtest-dev libgmock-dev
  # What the release is run with: lv2apply, and the font orvo-render's pictures use.
  lilv-utils fonts-dejavu-core
)
stamp="mirror $mirror: ${packages[*]}"
if [ -f "$root/.orvo-root" ] && [ "$(cat "$root/.orvo-root")" = "$stamp" ]; then
  exit 0
fi

# shellcheck source=tools/packages.sh
source tools/packages.sh
install_missing mmdebstrap

echo "bullseye-root.sh: making $root (Debian 11) from $mirror"
"${as_root[@]}" rm -rf "$root"
mkdir -p "$(dirname "$root")"
packages_list=$(
  IFS=,
  echo "${packages[*]}"
)
"${as_root[@]}" mmdebstrap --quiet --variant=minbase --include="$packages_list" bullseye "$root" \
  "$mirror"
# /lib/x86_64-linux-gnu/libz.so.1.2.11 from usr/lib/x86_64-linux-gnu becomes
# ../../../lib/x86_64-linux-gnu/libz.so.1.2.11.
"${as_root[@]}" find "$root" -xdev -type l -lname '/*' -printf '%p\t%l\n' |
  while IFS=$'\t' read -r link target; do
    relative=$(realpath -s -m --relative-to="$(dirname "$link")" "$root$target")
    "${as_root[@]}" ln -sfn "$relative" "$link"
  done
echo "$stamp" | "${as_root[@]}" tee "$root/.orvo-root" >/dev/null
