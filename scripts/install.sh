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

# Copy next to the destination, then move into place.
rm -rf "$HOME/.vst3/.Zelt.vst3.new"
cp -R "$artefacts/VST3/Zelt.vst3" "$HOME/.vst3/.Zelt.vst3.new"
rm -rf "$HOME/.vst3/Zelt.vst3"
mv "$HOME/.vst3/.Zelt.vst3.new" "$HOME/.vst3/Zelt.vst3"

cp "$artefacts/VST/Zelt.so" "$HOME/.vst/.Zelt.so.new"
mv -f "$HOME/.vst/.Zelt.so.new" "$HOME/.vst/Zelt.so"

echo "Installed $HOME/.vst3/Zelt.vst3 and $HOME/.vst/Zelt.so"
