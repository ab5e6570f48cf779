#!/bin/bash
# Sets up the machine, builds, and runs every test under Wine (unit tests, then the
# end-to-end tests on an Xvfb display). Extra arguments go to ctest (for example -R launcher).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --timeout 900 -j "$(nproc)" "$@"
