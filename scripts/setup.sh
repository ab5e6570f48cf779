#!/bin/bash
# Installs what the build and the test bench need from Debian's packages. Safe to rerun:
# it updates the package lists once and installs only what is missing.
set -euo pipefail

# Each package is here for what uses it.
packages=(
  # the build: CMake and Ninja (scripts/build.sh), the cross compiler, its binutils (windres, dlltool,
  # objdump for the import check), zlib and JSON for the programs, GoogleTest's sources for the unit tests
  cmake ninja-build
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev nlohmann-json3-dev googletest
  # the test platform: Wine's 64-bit loader and server, the display, screenshots and pixel reads
  wine64 xvfb imagemagick
  # the test bench's fonts, made from these, and its interpreter and packages
  fonts-dejavu-core fonts-liberation python3 python3-fonttools python3-cryptography
  # the format check (scripts/check-format.sh)
  clang-format
  # reading the PDF reports back
  qpdf poppler-utils
  # the test certificate authorities and signed programs
  openssl osslsigncode
  # Wi-Fi archives made by other tools
  zip 7zip
  # the start-up benchmark finds the toolbox's process with pgrep
  procps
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
