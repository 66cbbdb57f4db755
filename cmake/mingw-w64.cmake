# Cross-builds the Windows program, dareve.exe, with Debian's mingw-w64
# (packages g++-mingw-w64-x86-64 and libz-mingw-w64-dev):
#
#   cmake -B build-win --toolchain cmake/mingw-w64.cmake && cmake --build build-win
#
# zlib, libxlsxwriter and the C and C++ runtimes are linked statically, so
# dareve.exe is one self-contained file: libxlsxwriter as tools/install-deps
# windows builds it from Debian's source into its cache.  Tests run under
# wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
# The posix thread model gives the C++ library std::mutex, which the
# cross-built GoogleTest needs.
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

if(DEFINED ENV{DAREVE_DEPS_CACHE})
  set(dareve_deps_cache "$ENV{DAREVE_DEPS_CACHE}")
else()
  set(dareve_deps_cache "$ENV{HOME}/.cache/dareve-deps")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix} "${dareve_deps_cache}/${mingw_prefix}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(DAREVE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(DAREVE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DAREVE_WINE})
endif()
