#!/usr/bin/env bash
# Draws the program icon (a blue help book with a yellow question mark) at the sizes the
# desktop asks for. Needs ImageMagick; the PNG files it writes are committed.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 256x256 xc:none \
  -fill '#1d4f91' -draw 'roundrectangle 36,20 212,236 14,14' \
  -fill '#143a6b' -draw 'roundrectangle 36,20 66,236 10,10' \
  -fill '#f2f2ea' -draw 'rectangle 196,36 218,232' \
  -fill '#ffd400' -draw 'circle 136,100 136,48' \
  -fill '#1d4f91' -font DejaVu-Sans-Bold -pointsize 92 -gravity NorthWest -draw "text 108,46 '?'" \
  -fill '#00c853' -draw 'roundrectangle 84,176 188,190 7,7' \
  -fill '#ffffff' -draw 'roundrectangle 84,200 156,214 7,7' \
  t7helper-256.png
for s in 16 32 48 64 128; do
  convert t7helper-256.png -resize ${s}x${s} t7helper-$s.png
done
