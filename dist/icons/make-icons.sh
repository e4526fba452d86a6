#!/usr/bin/env bash
# Draws the help viewer's icon: the program's book (src/ui/res/icons) with a magnifying glass
# over its lower right corner, at the sizes the desktop asks for. Needs ImageMagick; the PNG
# files it writes are committed. The SVG files beside them draw the same shapes by hand.
set -euo pipefail
cd "$(dirname "$0")"
convert ../../src/ui/res/icons/t7helper-256.png \
  -fill '#e8f1fb' -stroke '#2b2b2b' -strokewidth 14 -draw 'circle 164,168 164,124' \
  -stroke '#2b2b2b' -strokewidth 22 -draw 'line 198,202 236,240' \
  -stroke none -fill '#ffffff' -draw 'circle 150,152 150,142' \
  t7helpview-256.png
for s in 16 32 48 64 128; do
  convert t7helpview-256.png -resize ${s}x${s} t7helpview-$s.png
done
