#!/usr/bin/env bash
# Builds the Windows x64 modules (scripts/build-windows.sh) and the Windows
# test host, then runs the host on both modules under Wine inside Xvfb.
# Wine's prefix and home live in build/windows/wine, never in the real home;
# the plug-in's data folders point at a fresh folder there (ZELT_DATA_ROOT).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/build-windows.sh zelt_windows_host zelt_windows_data_root

build="$root/build/windows/release"
artefacts="$build/plugin/Zelt_artefacts/Release"
wine_dir="$root/build/windows/wine"
data="$wine_dir/data"

rm -rf "$data" "$wine_dir/home"
mkdir -p "$data" "$wine_dir/home"

export HOME="$wine_dir/home"
export WINEPREFIX="$wine_dir/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installer prompts
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
unset DISPLAY WAYLAND_DISPLAY
# Wine maps the root of the Linux file system to drive Z:.
export ZELT_DATA_ROOT="Z:${data//\//\\}"

# One Wine session inside one Xvfb: the Wine server must be gone before the
# X server is, or a fresh prefix cannot create windows next time.
session='
  [ -f "$WINEPREFIX/system.reg" ] || wine wineboot --init >/dev/null 2>&1
  wineserver -w
  wine "$tests/zelt_windows_data_root.exe"
  folders=$?
  wine "$tests/zelt_windows_host.exe" "$vst3" "$vst2"
  modules=$?
  wineserver -w
  [ $folders -eq 0 ] && [ $modules -eq 0 ]
'

echo "== Windows data folders and modules under Wine"
export tests="$build/tests/windows" vst3="$artefacts/VST3/Zelt.vst3" vst2="$artefacts/VST/Zelt.dll"
timeout 900 xvfb-run -a -s "-screen 0 1280x1024x24" sh -c "$session"
