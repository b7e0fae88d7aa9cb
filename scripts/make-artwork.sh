#!/usr/bin/env bash
# Regenerates the skin images under resources/images/ from the generator in
# resources/generator/ (built here on demand, never by the plug-in's build),
# then squeezes the PNG files losslessly with optipng.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh optipng

out=resources/images
build=build/artwork

cmake -S resources/generator -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"

generator=$(find "$build" -type f -name ZeltArtwork -perm -u+x | head -n 1)
"$generator" resources/fonts "$out"

optipng -quiet -o4 -strip all "$out"/*.png
du -ch "$out"/*.png | tail -n 1
