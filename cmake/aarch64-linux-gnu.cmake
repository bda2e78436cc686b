# Cross-build for 64-bit Arm Linux with Debian's aarch64 GCC, against the arm64 libraries of
# Debian's multiarch (dpkg --add-architecture arm64; tools/build-aarch64.sh installs them): the
# compiler and linker search /usr/include/aarch64-linux-gnu and /usr/lib/aarch64-linux-gnu
# themselves, and CMake's packages are found there by the library architecture.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ORVO_AARCH64_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${ORVO_AARCH64_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ORVO_AARCH64_TRIPLE}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ORVO_AARCH64_TRIPLE})

# pkg-config reads the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${ORVO_AARCH64_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Test programs (and their test listings) run under qemu's user-mode emulator, each within a
# time limit; the arm64 C library of the multiarch install is their loader and runtime.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/qemu-run.sh)
