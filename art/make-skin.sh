#!/bin/sh
# Draws the installer's skin into art/skin/ (the pictures are committed; run again to redraw them).
# Needs ImageMagick 6 and the DejaVu fonts.
#
# One palette: a near-black, slightly blue body; light panels with a thin grey border for the
# texts; warm amber for headings and the highlighted state of buttons. RGB(128, 128, 128) is the
# window's key colour: it is painted only where the window is to be see-through, always without
# anti-aliasing, and every other pixel of it is moved off the key.
set -eu
cd "$(dirname "$0")/skin"
IM=${CONVERT:-convert}
[ -x /usr/bin/convert ] && IM=/usr/bin/convert

KEY='#808080'
BODY_TOP='#1e2430'
BODY_BOTTOM='#0d1016'
PANEL='#f1f0ec'
PANEL_EDGE='#8d939c'
INSET='#e4e2dc'
AMBER='#e8a531'
AMBER_DARK='#a7640d'
FONT=DejaVu-Sans
FONT_BOLD=DejaVu-Sans-Bold

# A picture of the body colour cut to a rounded outline by the key colour: a w h mask-draw out
keyed_body() {
  "$IM" -size "$1x$2" gradient:"$BODY_TOP-$BODY_BOTTOM" -fill "$KEY" -opaque "$KEY" "$4.body.png"
  "$IM" -size "$1x$2" xc:black -fill white +antialias -draw "$3" "$4.mask.png"
  "$IM" -size "$1x$2" xc:"$KEY" "$4.body.png" "$4.mask.png" -composite "$4"
  rm -f "$4.body.png" "$4.mask.png"
}

# Moves every visible pixel of the key colour one step off it; the cut-away stays.
unkey() { # picture mask-draw
  w=$(identify -format %w "$1"); h=$(identify -format %h "$1")
  "$IM" "$1" -fill '#818181' -opaque "$KEY" "$1.fixed.png"
  "$IM" -size "${w}x$h" xc:black -fill white +antialias -draw "$2" "$1.mask.png"
  "$IM" -size "${w}x$h" xc:"$KEY" "$1.fixed.png" "$1.mask.png" -composite -type TrueColor "PNG24:$1"
  rm -f "$1.fixed.png" "$1.mask.png"
}

# ---- the window's background, 800 x 600 ----
OUTLINE="roundrectangle 0,0 799,599 16,16"
keyed_body 800 600 "$OUTLINE" background.png
"$IM" background.png \
  -fill none -stroke "$AMBER" -strokewidth 2 -draw 'line 28,132 238,132' \
  -fill "$PANEL" -stroke "$PANEL_EDGE" -strokewidth 1 \
  -draw 'roundrectangle 270,6 632,398 10,10' \
  -draw 'roundrectangle 12,454 393,566 10,10' \
  -draw 'roundrectangle 400,546 790,596 10,10' \
  -stroke none -fill "$AMBER" -font $FONT_BOLD -pointsize 28 -annotate +26+84 'MARVENKO' \
  -fill '#c9ccd3' -font $FONT -pointsize 17 -annotate +28+116 'mod installer' \
  -fill '#7d8594' -font $FONT -pointsize 12 -annotate +28+160 'San Andreas' \
  background.png
unkey background.png "$OUTLINE"

# ---- the gallery strip, 172 x 600: continues the body, rounded on the right ----
STRIP="roundrectangle -30,0 171,599 16,16"
keyed_body 172 600 "$STRIP" gallery.png
"$IM" gallery.png -fill '#ffffff0c' -stroke '#ffffff22' -strokewidth 1 \
  -draw "roundrectangle 21,36 144,159 6,6" -draw "roundrectangle 21,171 144,294 6,6" \
  -draw "roundrectangle 21,306 144,429 6,6" -draw "roundrectangle 21,441 144,564 6,6" gallery.png
unkey gallery.png "$STRIP"

# ---- panels with alpha, laid over the light content panel ----
"$IM" -size 345x145 xc:none -fill "$INSET" -stroke "$PANEL_EDGE" -draw "roundrectangle 0,0 344,144 8,8" \
  -fill white -stroke '#c4c7cc' -draw "roundrectangle 135,16 341,142 5,5" \
  -stroke none -fill "$AMBER" -draw "rectangle 12,46 128,47" name_model_panel.png
"$IM" -size 337x41 xc:none -fill "$INSET" -stroke "$PANEL_EDGE" -draw "roundrectangle 0,0 336,40 8,8" name_panel.png
"$IM" -size 188x101 xc:none -fill "$INSET" -stroke "$PANEL_EDGE" -draw "roundrectangle 0,0 187,100 8,8" credits_panel.png
"$IM" -size 297x33 xc:none -fill white -stroke "$PANEL_EDGE" -strokewidth 1 -draw "roundrectangle 0,0 296,32 6,6" \
  -fill none -stroke '#d8dadf' -draw "roundrectangle 2,2 294,30 5,5" path_frame.png

# ---- buttons: silver at rest (black caption), amber when the pointer is on them (white caption) ----
button() { # w h name
  w=$1 h=$2
  "$IM" -size "${w}x$h" gradient:'#fbfbfa-#c9cdd3' \
    \( -size "${w}x$h" xc:black -fill white -draw "roundrectangle 0,0 $((w-1)),$((h-1)) 7,7" \) \
    -alpha off -compose copy_opacity -composite -compose over \
    -fill none -stroke '#5d6470' -draw "roundrectangle 0,0 $((w-1)),$((h-1)) 7,7" \
    -stroke '#ffffffb0' -draw "line 6,1 $((w-7)),1" "$3.png"
  "$IM" -size "${w}x$h" gradient:"#f4b848-$AMBER_DARK" \
    \( -size "${w}x$h" xc:black -fill white -draw "roundrectangle 0,0 $((w-1)),$((h-1)) 7,7" \) \
    -alpha off -compose copy_opacity -composite -compose over \
    -fill none -stroke '#6d3f05' -draw "roundrectangle 0,0 $((w-1)),$((h-1)) 7,7" \
    -stroke '#ffe1a0b0' -draw "line 6,1 $((w-7)),1" "$3_hot.png"
}
button 57 25 button_small
button 97 25 button_wide
button 121 26 button_type

# ---- arrows of the gallery ----
arrow() { # name polygon colour edge
  "$IM" -size 35x33 xc:none -fill "$3" -stroke "$4" -strokewidth 1.5 -draw "polygon $2" "$1.png"
}
arrow arrow_up "17.5,6 31,26 4,26" '#c9ccd3' '#f4f4f4'
arrow arrow_up_hot "17.5,6 31,26 4,26" "$AMBER" '#ffe1a0'
arrow arrow_down "4,7 31,7 17.5,27" '#c9ccd3' '#f4f4f4'
arrow arrow_down_hot "4,7 31,7 17.5,27" "$AMBER" '#ffe1a0'

# ---- flags, 25 x 17, with a thin dark edge ----
"$IM" -size 25x17 xc:white -fill '#0039a6' -draw "rectangle 0,6 24,11" -fill '#d52b1e' -draw "rectangle 0,12 24,16" \
  -fill none -stroke '#30343a' -draw "rectangle 0,0 24,16" flag_ru.png
"$IM" -size 25x17 xc:'#012169' -stroke white -strokewidth 3 -draw "line 0,0 24,16" -draw "line 0,16 24,0" \
  -stroke '#c8102e' -strokewidth 1 -draw "line 0,0 24,16" -draw "line 0,16 24,0" \
  -stroke none -fill white -draw "rectangle 9,0 15,16" -draw "rectangle 0,5 24,11" \
  -fill '#c8102e' -draw "rectangle 10,0 14,16" -draw "rectangle 0,6 24,10" \
  -fill none -stroke '#30343a' -strokewidth 1 -draw "rectangle 0,0 24,16" flag_en.png
"$IM" -size 25x17 xc:white -fill '#0055a4' -draw "rectangle 0,0 7,16" -fill '#ef4135' -draw "rectangle 17,0 24,16" \
  -fill none -stroke '#30343a' -draw "rectangle 0,0 24,16" flag_fr.png
"$IM" -size 25x17 xc:'#000000' -fill '#dd0000' -draw "rectangle 0,6 24,11" -fill '#ffce00' -draw "rectangle 0,12 24,16" \
  -fill none -stroke '#30343a' -draw "rectangle 0,0 24,16" flag_de.png

# ---- the preview window: background, border over the picture, right edge ----
PREVIEW="roundrectangle 0,0 799,599 16,16"
"$IM" -size 794x592 gradient:'#161a22-#07080b' -fill '#818181' -opaque "$KEY" -type TrueColor PNG24:preview_background.png
"$IM" -size 800x600 xc:none -fill none -stroke "$BODY_TOP" -strokewidth 8 -draw "roundrectangle 0,0 799,599 16,16" \
  -stroke '#3a4352' -strokewidth 1 -draw "roundrectangle 4,4 795,595 12,12" preview_border.body.png
"$IM" -size 800x600 xc:black -fill white +antialias -draw "$PREVIEW" preview_border.mask.png
# Outside the outline the border is key grey and opaque, so that the window is cut there.
"$IM" -size 800x600 xc:"$KEY" preview_border.mask.png -alpha off -compose copy_opacity -composite \
  -channel A -negate +channel preview_border.key.png
"$IM" preview_border.body.png preview_border.key.png -compose over -composite preview_border.png
rm -f preview_border.body.png preview_border.mask.png preview_border.key.png
"$IM" preview_border.png -crop 8x600+792+0 +repage preview_edge.png

# ---- the window icon: an amber M on the dark body ----
for s in 16 32 48; do
  "$IM" -size ${s}x$s xc:none -fill "$BODY_TOP" -stroke "$AMBER" -strokewidth $((s / 16)) \
    -draw "roundrectangle 0,0 $((s-1)),$((s-1)) $((s/5)),$((s/5))" \
    -fill "$AMBER" -stroke none -font $FONT_BOLD -pointsize $((s * 3 / 4)) -gravity center -annotate +0+0 M icon$s.png
done
"$IM" icon16.png icon32.png icon48.png icon.ico
rm -f icon16.png icon32.png icon48.png
# 8 bits a channel with alpha, the form every decoder takes.
for f in *.png; do "$IM" "$f" -depth 8 -define png:exclude-chunk=date,time +set date:create +set date:modify "PNG32:$f"; done
echo "skin drawn in $(pwd)"
