#!/usr/bin/env bash
# Renders the contact sheet of the skin: every embedded image, every skinned
# control in each of its states, and the controls at their places on the
# editor's background, at 100 % and 200 %, as PNG files in
# build/release/contact-sheet/ (the tests render the same sheet).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target zelt_contact_sheet

sheet=(build/release/tests/contactsheet/zelt_contact_sheet build/release/contact-sheet)
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "${sheet[@]}"
else
  "${sheet[@]}"
fi
