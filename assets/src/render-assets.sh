#!/usr/bin/env bash
# Renders the toolbox artwork from the drawings in assets/src/ and writes the two shipped files:
#   assets/Orvane.ico        six PNG images, 16 to 256 pixels, for the window and the launcher
#   assets/orvane-logo.png   482 x 189 palette PNG for the header and the dialogs
# Run from the repository root:  bash assets/src/render-assets.sh
# Needs rsvg-convert (Debian librsvg2-bin), python3 and the Liberation Sans fonts
# (fonts-liberation). The result depends only on these inputs, so a second run gives the same
# bytes; the normal build uses the committed files and never calls this script.
set -euo pipefail

src="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
assets="$(dirname "$src")"

for tool in rsvg-convert python3 fc-list; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "render-assets: $tool is missing (apt-get install librsvg2-bin python3 fontconfig)" >&2
    exit 1
  fi
done
if ! fc-list ':family=Liberation Sans:style=Bold' | grep -q .; then
  echo "render-assets: the font Liberation Sans Bold is missing (apt-get install fonts-liberation)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Icon: a pixel-grid drawing for 16, another for 32, the full drawing from 48 up.
rsvg-convert --width 16 --height 16 -o "$work/16.png" "$src/orvane-mark-16.svg"
rsvg-convert --width 32 --height 32 -o "$work/32.png" "$src/orvane-mark-32.svg"
for size in 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" -o "$work/$size.png" "$src/orvane-mark.svg"
done
python3 "$src/pack-assets.py" icon "$work/Orvane.ico" \
  "$work/16.png" "$work/32.png" "$work/48.png" "$work/64.png" "$work/128.png" "$work/256.png"

# Logo: full-colour render, then quantised to the 256-entry palette.
rsvg-convert --width 482 --height 189 -o "$work/logo-rgba.png" "$src/orvane-logo.svg"
python3 "$src/pack-assets.py" logo "$work/orvane-logo.png" "$work/logo-rgba.png"

mv -f "$work/Orvane.ico" "$assets/Orvane.ico"
mv -f "$work/orvane-logo.png" "$assets/orvane-logo.png"
echo "render-assets: wrote $assets/Orvane.ico ($(stat -c %s "$assets/Orvane.ico") bytes)"
echo "render-assets: wrote $assets/orvane-logo.png ($(stat -c %s "$assets/orvane-logo.png") bytes)"
