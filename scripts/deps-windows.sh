#!/usr/bin/env bash
# Installs what the Windows build and its Wine test need on top of scripts/deps.sh:
# the MinGW-w64 cross compiler (POSIX threads), zlib for MinGW, Wine, Xvfb, and
# the tools that unpack Debian source packages. Makes sure apt can fetch source
# packages (libpng and libjpeg-turbo are cross-built from them).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  libz-mingw-w64-dev \
  wine wine64 \
  dpkg-dev

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"

# Source packages: add a deb-src entry for the archive that apt already uses
# for binary packages, unless one is configured.
has_deb_src() {
  grep -Eqs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list ||
    grep -Eqs '^[[:space:]]*Types:.*deb-src' /etc/apt/sources.list.d/*.sources
}

if ! has_deb_src; then
  # The first Debian archive in apt's own configuration (deb822 or one-line form).
  uri=$(awk '/^[[:space:]]*URIs:/ && $2 ~ /debian\/?$/ { print $2; exit }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  if [ -z "$uri" ]; then
    uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true)
  fi
  if [ -z "$uri" ]; then
    echo "No Debian archive found in apt's sources to fetch source packages from" >&2
    exit 1
  fi
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "Adding a deb-src entry for $uri $suite"
  $sudo_cmd tee /etc/apt/sources.list.d/zelt-deb-src.sources >/dev/null <<SOURCES
Types: deb-src
URIs: $uri
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  $sudo_cmd apt-get update -qq
fi
