#!/bin/bash
# Sets up the machine, builds, and runs the launcher under Wine. With a display (DISPLAY
# set) the toolbox opens there and the script waits until it is closed. Without one, the
# script starts Xvfb, waits for the toolbox's window, saves a screenshot under
# build/screenshots/, says where, and closes the toolbox.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
exec /usr/bin/python3 "$root/scripts/run_launcher.py" "$build"
