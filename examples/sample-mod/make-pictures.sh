#!/bin/sh
# Draws the sample mod's preview pictures (committed; run again to redraw them). Needs ImageMagick.
set -e
cd "$(dirname "$0")/pictures"
i=1
for colours in "#1b2a4a-#c98a2b" "#0f3b2e-#d9c46a" "#3a1020-#e07b39" "#102a3a-#7fb6d9"; do
  convert -size 640x480 "gradient:${colours%-*}-${colours#*-}" \
    -fill "#00000050" -draw "ellipse 320,352 230,14 0,360" \
    -fill "#e8e4dc" -draw "polygon 205,252 268,196 402,196 462,252" \
    -fill "#8fb3c9" -draw "polygon 228,248 278,206 328,206 328,248" -draw "polygon 338,248 338,206 396,206 440,248" \
    -fill "#e8e4dc" -draw "roundrectangle 110,246 530,322 26,26" \
    -fill "#b0aca4" -draw "rectangle 130,280 510,286" \
    -fill "#1c1c1c" -draw "circle 200,322 200,288" -draw "circle 440,322 440,288" \
    -fill "#9a9a9a" -draw "circle 200,322 200,306" -draw "circle 440,322 440,306" \
    -fill "#ffffffb0" -pointsize 36 -gravity north -annotate +0+40 "Sample Admiral  $i/4" \
    -quality 85 "$i.jpg"
  i=$((i + 1))
done
