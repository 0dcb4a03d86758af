#!/bin/sh
# Takes the pictures of the studio that docs/authoring.md shows: the studio (64-bit, under Wine on
# a virtual display) driven through making a new car mod and importing a downloaded one by
# tests/wine/studio.sh, its screenshots trimmed to the windows and written to OUT_DIR (default
# docs/pictures/, where the guide finds them; the demo writes its own into build/demo/pictures).
# Needs the native and win64 builds.
# usage: studio-pictures.sh [OUT_DIR]
set -e
cd "$(dirname "$0")/.."
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT INT TERM
sh tests/wine/studio.sh build/win64/studio.exe build/win64/installer.exe build/native/marvenko . "$shots"
out=${1:-docs/pictures}
mkdir -p "$out"
# The screen around the windows is black: trimming it leaves the windows.
for name in built models settings preview-en ru import; do
  convert "$shots/studio-$name.png" -trim +repage -strip "$out/studio-$name.png"
done
echo "wrote $out/studio-*.png"
