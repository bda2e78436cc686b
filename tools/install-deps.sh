#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Runs apt-get through sudo when not already root, and waits while another apt holds its lock.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libx11-dev xvfb xauth
  libsndfile1-dev
  lv2-dev lilv-utils
)
# Optional extra packages, e.g. the real-host check in CI: ORVO_EXTRA_PACKAGES="ardour"
read -r -a extra <<< "${ORVO_EXTRA_PACKAGES:-}"

# shellcheck source=tools/packages.sh
source "$(dirname "$0")/packages.sh"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${packages[@]}" "${extra[@]}"
