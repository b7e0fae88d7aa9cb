# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 GCC, POSIX thread
# model (JUCE needs std::mutex and std::thread, which the win32 model lacks).
#
#   cmake -S . -B build/windows/release -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#     -DZELT_WINDOWS_DEPS_PREFIX=<folder with static libpng and libjpeg>
#
# scripts/build-windows.sh does all of this, builds the static libraries first
# (scripts/build-windows-deps.sh) and puts cmake/mingw-tools on PATH.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELT_MINGW_TRIPLE x86_64-w64-mingw32)
set(ZELT_MINGW_SYSROOT /usr/${ZELT_MINGW_TRIPLE})

set(CMAKE_C_COMPILER ${ZELT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELT_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${ZELT_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${ZELT_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Look for headers and libraries only in the MinGW tree, never in the build
# machine's /usr/include or /usr/lib; programs (juceaide, awk) come from the build machine.
set(CMAKE_FIND_ROOT_PATH ${ZELT_MINGW_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The modules and programs carry their own copies of libgcc, libstdc++ and
# winpthread, so that they import nothing but Windows' own DLLs.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# JUCE's CMake package is a build-machine package (its juceaide runs here and
# generates the headers and binary data); find_package cannot see it through
# the MinGW root, so point at it.
if(NOT DEFINED JUCE_DIR)
  file(GLOB _zelt_juce_dirs /usr/lib/*/cmake/JUCE-* /usr/lib/cmake/JUCE-* /usr/local/lib/cmake/JUCE-*)
  if(_zelt_juce_dirs)
    list(SORT _zelt_juce_dirs)
    list(GET _zelt_juce_dirs -1 _zelt_juce_dir)
    set(JUCE_DIR "${_zelt_juce_dir}" CACHE PATH "JUCE's CMake package folder")
  endif()
endif()
