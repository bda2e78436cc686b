# The Linux release: Debian 12's GCC against a Debian 11 system (glibc 2.31) in
# build-bullseye/root, which tools/bullseye-root.sh makes with mmdebstrap. The binaries then
# ask for no symbol version newer than glibc 2.31 has, and the system libraries they load
# (X11, FreeType, fontconfig, libpng, libsndfile) are the sonames and symbols Debian 11 has.
# The C headers and libraries come from the root; GCC's own (its C++ headers, libstdc++.a,
# libgcc) from the compiler, the same as in a native build, so the code is compiled the same.
set(ORVO_BULLSEYE_ROOT "${CMAKE_CURRENT_LIST_DIR}/../build-bullseye/root" CACHE PATH
    "The Debian 11 system the Linux release is built against")
if(NOT EXISTS "${ORVO_BULLSEYE_ROOT}/usr/include/stdio.h")
  message(FATAL_ERROR "No Debian 11 system in ${ORVO_BULLSEYE_ROOT}: run tools/bullseye-root.sh")
endif()
get_filename_component(ORVO_BULLSEYE_ROOT "${ORVO_BULLSEYE_ROOT}" ABSOLUTE)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_SYSROOT "${ORVO_BULLSEYE_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config (libsndfile) reads the root's files, and prefixes their paths with it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ORVO_BULLSEYE_ROOT}")
set(orvo_pkgconfig "${ORVO_BULLSEYE_ROOT}/usr/lib/x86_64-linux-gnu/pkgconfig")
set(ENV{PKG_CONFIG_LIBDIR} "${orvo_pkgconfig}:${ORVO_BULLSEYE_ROOT}/usr/share/pkgconfig")

# A native GCC searches its own system's library folders before the root's: the root's come
# first here, for the C library, its start files and libgcc_s.
set(orvo_root_libs "${ORVO_BULLSEYE_ROOT}/usr/lib/x86_64-linux-gnu")
set(orvo_link_flags "-B${orvo_root_libs}/ -L${orvo_root_libs}")
string(APPEND orvo_link_flags " -L${ORVO_BULLSEYE_ROOT}/lib/x86_64-linux-gnu")
# GCC 12's libstdc++ (GLIBCXX_3.4.30) is newer than the one of Debian 11 (GCC 10), so it is
# linked in; the version scripts keep its symbols inside each module. It asks for two symbols
# glibc 2.31 lacks, which base/compat/Glibc231.c defines: compiled here, and linked into every
# binary (an object file on the link line is always linked, so it is there before libstdc++.a
# asks for them). The unwinder stays libgcc_s.so.1, which every glibc system has (glibc loads
# it itself to cancel threads): GCC 12's static one calls _dl_find_object (glibc 2.35).
set(orvo_compat_object "${CMAKE_BINARY_DIR}/Glibc231.o")
execute_process(
  COMMAND gcc --sysroot=${ORVO_BULLSEYE_ROOT} -O2 -fPIC -Wall -Wextra
          -c "${CMAKE_CURRENT_LIST_DIR}/../base/compat/Glibc231.c" -o "${orvo_compat_object}"
  RESULT_VARIABLE orvo_compat_result)
if(NOT orvo_compat_result EQUAL 0)
  message(FATAL_ERROR "Could not compile base/compat/Glibc231.c")
endif()
string(APPEND orvo_link_flags " -static-libstdc++ ${orvo_compat_object}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${orvo_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${orvo_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${orvo_link_flags}")
