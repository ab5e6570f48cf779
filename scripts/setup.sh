#!/bin/bash
# Installs what the build and the test bench need from Debian's packages. Safe to rerun:
# it updates the package lists once and installs only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  libz-mingw-w64-dev nlohmann-json3-dev googletest
  wine wine64 xvfb x11-utils imagemagick
  fonts-dejavu-core fonts-liberation python3 python3-fonttools
  python3-cryptography
  hyperfine time
  clang-format
  qpdf poppler-utils
  openssl osslsigncode
  zip 7zip
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
