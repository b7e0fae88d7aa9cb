#!/usr/bin/env bash
# Builds both modules in Release and installs them where Linux hosts look:
# ~/.vst3/Zelt.vst3 and ~/.vst/Zelt.so
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target Zelt_VST3 Zelt_VST

artefacts="$build/plugin/Zelt_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.vst"

# Copy next to the destination, set the old one aside, move the new one into
# place (onto a free name) and only then remove the old one.
install_item() {
  local source="$1" target="$2"
  local new="$(dirname "$target")/.$(basename "$target").new"
  local old="$(dirname "$target")/.$(basename "$target").old"
  rm -rf "$new" "$old"
  cp -R "$source" "$new"
  [ -e "$target" ] && mv "$target" "$old"
  mv "$new" "$target"
  rm -rf "$old"
}

install_item "$artefacts/VST3/Zelt.vst3" "$HOME/.vst3/Zelt.vst3"
install_item "$artefacts/VST/Zelt.so" "$HOME/.vst/Zelt.so"

echo "Installed $HOME/.vst3/Zelt.vst3 and $HOME/.vst/Zelt.so"
