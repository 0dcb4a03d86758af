#!/bin/sh
# Draws the picture of every catalogue model into art/models/ (model_<row>.png, 204 x 125) and the
# resource list art/models/models.rc that compiles them into the installer. The pictures are
# committed; run again after the catalogue changes:
#   sh art/make-models.sh build/native/marvenko
# Needs ImageMagick 6 and the DejaVu fonts.
#
# Each picture is a light card with one silhouette of the model's kind (car, truck, jeep, bike,
# bicycle, plane, helicopter, boat, train, trailer, weapon, item) in a colour of its own, taken
# from the model's name, and the name beneath it: models of a kind tell apart at a glance, and the
# same model always looks the same.
set -eu
tool=${1:?usage: make-models.sh MARVENKO_TOOL}
root=$(cd "$(dirname "$0")" && pwd)
out="$root/models"
IM=${CONVERT:-convert}
[ -x /usr/bin/convert ] && IM=/usr/bin/convert
FONT=DejaVu-Sans-Bold
W=204 H=125

mkdir -p "$out"
rm -f "$out"/model_*.png
list=$(mktemp)
trap 'rm -f "$list"' EXIT
# "row|category|display name" for every row of the catalogue (columns are two or more blanks apart).
"$tool" catalogue | awk -F'  +' 'NR > 1 { print $1 "|" $3 "|" $2 }' > "$list"
[ "$(wc -l < "$list")" = 262 ] || { echo "expected 262 catalogue rows from $tool" >&2; exit 1; }

# The kind of picture for a model: by its category, with the few models that look like another
# kind than their category's (small carts, remote-controlled toys, tanks, hand-held items).
kind_of() { # category name
  case "$2" in
    Kart|Quad|Mower|Caddy|Forklift|Tug|"Baggage Handler"|"RC Bandit") echo car; return ;;
    Rhino|"RC Tiger") echo jeep; return ;;
    "RC Goblin"|"RC Raider"|"RC Cam") echo helicopter; return ;;
    "RC Baron") echo plane; return ;;
    Camera|Spraycan|"Fire Extinguisher"|"Thermal Goggles"|"NV Goggles"|"Remote Detonator"|Cane|Flowers|\
    "Dildo 1"|"Dildo 2"|"Vibrator 1"|"Vibrator 2"|"Cell Phone") echo item; return ;;
  esac
  case "$1" in
    0) echo car ;; 1|3) echo truck ;; 2) echo jeep ;; 4) echo bike ;; 5) echo bicycle ;; 6) echo plane ;;
    7) echo helicopter ;; 8) echo boat ;; 9|13) echo train ;; 10|11) echo trailer ;; 19|20) echo weapon ;;
    *) echo item ;;
  esac
}

# The silhouette's drawing for a kind: fill $C (the model's colour), edge $E, glass $G, wheels $T.
shape_of() { # kind
  wheel() { echo "-fill $T -stroke $T -draw 'circle $1,$2 $(( $1 + $3 )),$2' -fill '#9aa3ad' -stroke none -draw 'circle $1,$2 $(( $1 + $3 / 2 )),$2'"; }
  case "$1" in
    car) echo "-fill $C -stroke $E -draw 'polygon 16,78 20,62 58,56 78,38 132,38 154,56 186,62 188,78'" \
           "-fill $G -stroke none -draw 'polygon 66,56 82,43 104,43 104,56' -draw 'polygon 110,56 110,43 128,43 144,56'" \
           "$(wheel 56 80 13) $(wheel 150 80 13)" ;;
    truck) echo "-fill $C -stroke $E -draw 'roundrectangle 14,26 130,80 3,3' -draw 'polygon 134,40 166,40 186,62 188,80 134,80'" \
             "-fill $G -stroke none -draw 'polygon 142,46 164,46 178,62 142,62'" \
             "$(wheel 42 82 12) $(wheel 102 82 12) $(wheel 162 82 12)" ;;
    jeep) echo "$(wheel 17 60 11)" \
            "-fill $C -stroke $E -draw 'polygon 22,80 22,50 50,48 62,26 142,26 158,48 186,52 188,80'" \
            "-fill none -stroke $T -strokewidth 3 -draw 'line 70,20 138,20' -draw 'line 76,20 76,26' -draw 'line 132,20 132,26' -strokewidth 1.5" \
            "-fill $G -stroke none -draw 'polygon 68,46 72,32 100,32 100,46' -draw 'polygon 106,46 106,32 138,32 146,46'" \
            "$(wheel 54 82 16) $(wheel 152 82 16)" ;;
    bike) echo "-fill none -stroke $T -strokewidth 5 -draw 'circle 50,76 67,76' -draw 'circle 154,76 171,76'" \
            "-stroke $C -strokewidth 7 -draw 'line 50,76 88,52' -draw 'line 88,52 134,52' -draw 'line 134,52 154,76' -draw 'line 134,52 140,30'" \
            "-fill $C -stroke $E -strokewidth 1 -draw 'ellipse 104,46 26,10 0,360' -draw 'roundrectangle 62,40 86,48 3,3'" ;;
    bicycle) echo "-fill none -stroke $T -strokewidth 3 -draw 'circle 50,76 70,76' -draw 'circle 154,76 174,76'" \
               "-stroke $C -strokewidth 5 -draw 'line 50,76 96,76' -draw 'line 96,76 138,44' -draw 'line 78,42 138,44'" \
               "-draw 'line 50,76 78,42' -draw 'line 78,42 96,76' -draw 'line 138,44 154,76' -draw 'line 138,44 134,30'" \
               "-stroke $E -strokewidth 4 -draw 'line 70,38 88,38'" ;;
    plane) echo "-fill $C -stroke $E -draw 'polygon 12,56 30,46 170,44 194,52 170,62 30,64'" \
             "-draw 'polygon 80,54 124,54 96,94 80,94' -draw 'polygon 84,46 110,46 96,20 86,20'" \
             "-draw 'polygon 22,50 40,48 30,24 20,24'" \
             "-fill $G -stroke none -draw 'polygon 160,47 178,50 172,54 160,53'" ;;
    helicopter) echo "-fill $C -stroke $E -draw 'ellipse 86,60 42,22 0,360' -draw 'polygon 124,52 190,50 192,58 124,64'" \
                  "-draw 'polygon 180,50 192,34 196,36 190,58'" \
                  "-fill $G -stroke none -draw 'ellipse 62,56 18,12 0,360'" \
                  "-stroke $T -strokewidth 4 -draw 'line 20,30 160,30' -draw 'line 86,30 86,38' -draw 'line 50,90 120,90'" \
                  "-draw 'line 64,80 60,90' -draw 'line 108,80 112,90'" ;;
    boat) echo "-fill $C -stroke $E -draw 'polygon 12,58 192,52 172,86 36,86'" \
            "-draw 'polygon 70,56 84,34 140,34 150,55'" \
            "-fill $G -stroke none -draw 'polygon 90,50 96,40 132,40 138,50'" \
            "-fill none -stroke '#5d9bd5' -strokewidth 3 -draw 'bezier 8,94 30,88 52,100 74,94' -draw 'bezier 74,94 96,88 118,100 140,94' -draw 'bezier 140,94 162,88 184,100 200,94'" ;;
    train) echo "-fill $C -stroke $E -draw 'roundrectangle 12,30 192,80 6,6'" \
             "-fill $G -stroke none -draw 'rectangle 24,40 48,56' -draw 'rectangle 60,40 84,56' -draw 'rectangle 96,40 120,56' -draw 'rectangle 132,40 156,56' -draw 'rectangle 168,40 184,60'" \
             "-fill $E -draw 'rectangle 12,66 192,70'" \
             "$(wheel 34 86 8) $(wheel 62 86 8) $(wheel 142 86 8) $(wheel 170 86 8)" ;;
    trailer) echo "-fill $C -stroke $E -draw 'roundrectangle 34,26 186,78 3,3'" \
               "-stroke $T -strokewidth 4 -draw 'line 10,74 34,70'" \
               "-fill none -stroke $E -strokewidth 1 -draw 'line 60,30 60,74' -draw 'line 90,30 90,74' -draw 'line 120,30 120,74' -draw 'line 150,30 150,74'" \
               "$(wheel 136 82 11) $(wheel 164 82 11)" ;;
    weapon) echo "-fill $C -stroke $E -draw 'polygon 14,50 120,46 190,46 190,56 120,58 96,60 80,86 62,86 70,62 14,62'" \
              "-draw 'polygon 14,50 4,46 4,74 18,70'" \
              "-fill $T -stroke none -draw 'rectangle 124,40 150,46' -draw 'polygon 86,60 98,60 92,74 86,74'" ;;
    item) echo "-fill $C -stroke $E -draw 'roundrectangle 66,20 138,90 10,10'" \
            "-fill $G -stroke none -draw 'roundrectangle 78,32 126,60 6,6'" \
            "-fill $T -draw 'circle 102,76 108,76'" ;;
  esac
}

count=0
while IFS='|' read -r row category name; do
  sum=$(printf '%s' "$name" | cksum | cut -d' ' -f1)
  hue=$((sum % 360)) light=$((38 + sum / 360 % 18))
  C="'hsl($hue,68%,$light%)'" E="'hsl($hue,70%,20%)'" G="'#dce8f2'" T="'#2b2f36'"
  kind=$(kind_of "$category" "$name")
  shape=$(shape_of "$kind")
  eval "\"$IM\" -size ${W}x$H gradient:'#fbfcfd-#dde2e8' -strokewidth 1.5 $shape \
    -fill none -stroke '#aab2bd' -strokewidth 1 -draw 'roundrectangle 0,0 $((W - 1)),$((H - 1)) 6,6' \
    -fill '#1d2330' -stroke none -font $FONT -pointsize 13 -gravity south -annotate +0+5 \"\$name\" \
    -fill '#818181' -opaque '#808080' \
    -define png:exclude-chunk=date,time +set date:create +set date:modify +dither -colors 32 PNG8:\"$out/model_$row.png\""
  count=$((count + 1))
done < "$list"

{
  echo "// The pictures of the catalogue's models, drawn by art/make-models.sh. Generated: do not edit."
  i=0
  while [ $i -lt 262 ]; do
    echo "model_$i RCDATA \"art/models/model_$i.png\""
    i=$((i + 1))
  done
} > "$out/models.rc"
echo "$count pictures drawn in $out, $(du -cb "$out"/model_*.png | tail -n 1 | cut -f1) bytes"
