#!/usr/bin/env bash
# Cross-builds the static libpng and libjpeg-turbo that the Windows modules
# link, from Debian's source packages, into build/windows/deps/prefix.
# Does nothing when they are already there: delete build/windows/deps to
# rebuild them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

work="$root/build/windows/deps"
prefix="$work/prefix"
stamp="$prefix/.complete"

if [ -f "$stamp" ]; then
  echo "Static libpng and libjpeg for Windows: present in $prefix"
  exit 0
fi

toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"
sysroot=/usr/x86_64-w64-mingw32
jobs=$(nproc)

rm -rf "$work/src" "$work/build" "$prefix"
mkdir -p "$work/src" "$work/build" "$prefix"

echo "== Fetching Debian sources of libpng and libjpeg-turbo"
# (As root, apt warns that the download runs outside its sandbox user: harmless here.)
fetch_sources() {
  (cd "$work/src" && apt-get source -qq libpng1.6 libjpeg-turbo >/dev/null 2> >(grep -v 'unsandboxed' >&2))
}
if ! fetch_sources; then
  echo "Refreshing apt's package lists and trying again"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  rm -rf "$work/src" && mkdir -p "$work/src"
  fetch_sources
fi
png_src=$(find "$work/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)
jpeg_src=$(find "$work/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n1)
[ -n "$png_src" ] && [ -n "$jpeg_src" ] || { echo "apt-get source gave no sources" >&2; exit 1; }

common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=OFF -Wno-dev)
if command -v ccache >/dev/null; then
  common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

echo "== libpng (static)"
cmake -S "$png_src" -B "$work/build/png" "${common[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_INCLUDE_DIR="$sysroot/include" -DZLIB_LIBRARY="$sysroot/lib/libz.a" >/dev/null
cmake --build "$work/build/png" -j "$jobs" >/dev/null
cmake --install "$work/build/png" >/dev/null

echo "== libjpeg-turbo (static)"
cmake -S "$jpeg_src" -B "$work/build/jpeg" "${common[@]}" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
  -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DCMAKE_INSTALL_INCLUDEDIR="$prefix/include" >/dev/null
cmake --build "$work/build/jpeg" -j "$jobs" >/dev/null
cmake --install "$work/build/jpeg" >/dev/null
# JUCE's loader compiles with JPEG_INTERNALS, which needs the internal header.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
# The Windows jconfig.h declares `boolean` as unsigned char, as <rpcndr.h>
# does, but skips it when <rpcndr.h> came first. JUCE includes <jpeglib.h>
# inside a namespace of its own after <windows.h> and needs the type there
# too: declare it always (the same type, so the two never conflict).
jconfig="$prefix/include/jconfig.h"
sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\ntypedef unsigned char boolean;\n#endif/typedef unsigned char boolean;/}' "$jconfig"
if grep -q '__RPCNDR_H__' "$jconfig" || ! grep -q '^typedef unsigned char boolean;' "$jconfig"; then
  echo "$jconfig: the boolean declaration has changed; update this script" >&2
  exit 1
fi

for f in include/png.h include/jpeglib.h include/jpegint.h lib/libpng16.a lib/libjpeg.a; do
  [ -f "$prefix/$f" ] || { echo "Missing after the build: $prefix/$f" >&2; exit 1; }
done

# The sources and object files are no longer needed.
rm -rf "$work/src" "$work/build"
touch "$stamp"
echo "Static libpng and libjpeg for Windows: built in $prefix"
