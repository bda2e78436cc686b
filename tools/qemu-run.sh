#!/usr/bin/env bash
# Runs one aarch64 Linux program under qemu's user-mode emulator, always within a time limit:
# the emulator of the aarch64 preset (ctest runs every aarch64 test and test listing through it).
#   ORVO_QEMU_TIMEOUT  seconds before the program is stopped (default 300)
# The program's loader and libraries are those of Debian's arm64 multiarch packages
# (/lib/ld-linux-aarch64.so.1, /usr/lib/aarch64-linux-gnu), which tools/build-aarch64.sh installs.
set -euo pipefail
exec timeout -k 10 "${ORVO_QEMU_TIMEOUT:-300}" qemu-aarch64-static "$@"
