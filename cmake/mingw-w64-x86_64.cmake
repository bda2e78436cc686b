# Cross-build for 64-bit Windows with Debian's MinGW-w64 GCC (posix thread model).
# The prefix in build-windows/deps holds the static libraries tools/build-windows.sh builds
# from Debian's sources (GoogleTest, libpng, FreeType); zlib comes from libz-mingw-w64-dev.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ORVO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVO_MINGW_TRIPLE}-windres)

set(ORVO_WINDOWS_DEPS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build-windows/deps" CACHE PATH
    "Prefix holding the static libraries built for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/${ORVO_MINGW_TRIPLE} ${ORVO_WINDOWS_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: the module imports system DLLs and nothing else.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# The import library libz.dll.a also ends in .a: name the static archive.
set(ZLIB_LIBRARY /usr/${ORVO_MINGW_TRIPLE}/lib/libz.a CACHE FILEPATH "Static zlib for Windows")

# The C and C++ runtimes and winpthread are linked in, so no MinGW DLL has to travel with
# the module or the test programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Test programs (and their test listings) run under Wine, each within a time limit.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh)
