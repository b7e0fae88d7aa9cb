#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing,
# and any further packages named on the command line.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache patch
  clang libclang-rt-dev
  juce-modules-source fst-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libxtst6
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
