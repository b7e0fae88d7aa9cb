#!/usr/bin/env bash
# Builds the Windows x64 modules on Linux with MinGW-w64, in Release:
#   build/windows/release/plugin/Zelt_artefacts/Release/VST3/Zelt.vst3  (bundle)
#   build/windows/release/plugin/Zelt_artefacts/Release/VST/Zelt.dll
# Installs what is missing (apt-get), cross-builds the static image libraries
# once, and checks that the modules import nothing but Windows' own DLLs.
# Extra arguments are passed to the build (e.g. --target zelt_windows_host).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

# ccache, when there, keys on paths relative to the folder above the work tree,
# so that clones in other folders share its entries.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"

# Windows tools that JUCE's build steps call, as Linux stand-ins.
export PATH="$root/cmake/mingw-tools:$PATH"

scripts/deps-windows.sh
scripts/build-windows-deps.sh
build=build/windows/release
jobs=$(nproc)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DZELT_WINDOWS_DEPS_PREFIX="$root/build/windows/deps/prefix" \
  -DZELT_BUILD_TESTS=ON -DZELT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target Zelt_VST3 Zelt_VST "$@"

artefacts="$build/plugin/Zelt_artefacts/Release"
vst3="$artefacts/VST3/Zelt.vst3/Contents/x86_64-win/Zelt.vst3"
vst2="$artefacts/VST/Zelt.dll"

# Windows' own DLLs, which every Windows x64 installation has. Anything else
# (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll, zlib1.dll, ...)
# would have to be shipped with the modules.
system_dlls=(
  advapi32.dll comctl32.dll comdlg32.dll crypt32.dll d2d1.dll dwrite.dll dxgi.dll gdi32.dll imm32.dll
  kernel32.dll msvcrt.dll ole32.dll oleaut32.dll opengl32.dll rpcrt4.dll shell32.dll shlwapi.dll user32.dll
  uxtheme.dll version.dll winhttp.dll wininet.dll winmm.dll ws2_32.dll wsock32.dll
)
allowed=" ${system_dlls[*]} "

for module in "$vst3" "$vst2"; do
  [ -f "$module" ] || { echo "Missing: $module" >&2; exit 1; }
  imports=$(x86_64-w64-mingw32-objdump -p "$module" | awk '/DLL Name:/ { print tolower($3) }')
  for dll in $imports; do
    if [[ "$allowed" != *" $dll "* ]]; then
      echo "$module imports $dll, which is not part of Windows" >&2
      exit 1
    fi
  done
done

echo "Windows modules (importing only Windows' own DLLs):"
echo "  $artefacts/VST3/Zelt.vst3"
echo "  $vst2"
