#!/bin/sh
# Every text of the windows measured with the real fonts under wine64 at one DPI (the prefix's
# LogPixels): the sample installer in its first stage with either type and in each language, then
# installed into a fake game folder and its finished screen, then the uninstaller it wrote. The
# table of rooms is printed (and kept as text-fit-<DPI>.txt in the screenshot folder); any text
# that runs out of its control or its panel fails the check.
# usage: text-fit.sh STUB_EXE TOOL_EXE TEXT_FIT_EXE DPI [SCREENSHOT_DIR]
set -eu
stub=$1 tool=$2 fit=$3 dpi=$4 shots=${5:-${MARVENKO_SCREENSHOTS:-}}
label="text-fit $dpi"
. "$(dirname "$0")/lib.sh"
require_programs Xvfb
make_workspace
mkdir -p "$work/home/Desktop" "$work/home/Documents"
export HOME="$work/home" XDG_DESKTOP_DIR="$work/home/Desktop" XDG_DOCUMENTS_DIR="$work/home/Documents"
start_display 150

mkdir -p "$work/mod"
cp -r "$(dirname "$0")/../../examples/sample-mod/." "$work/mod/"
# Both toolbar programs (any program will do), so that the finished screen offers the toolbar.
cp "$fit" "$work/mod/toolbar.exe"
sed -i 's|^\(  "uploader": .*,\)$|\1\n  "toolbar_a": "toolbar.exe",\n  "toolbar_b": "toolbar.exe",|' "$work/mod/mod.json"
grep -q '"toolbar_b": "toolbar.exe"' "$work/mod/mod.json" || fail "could not add the toolbars to the manifest"
"$wine" "$tool" build --stub "$(winpath "$stub")" --manifest "$(winpath "$work/mod/mod.json")" \
  -o "$(winpath "$work/sample.exe")" >/dev/null || fail "the sample installer could not be built"
"$wine" "$tool" fake-game "$(winpath "$work/game")" >/dev/null || fail "no fake game folder"
set_dpi "$dpi"
cp "$fit" "$work/text_fit.exe"
status=0
"$wine" "$work/text_fit.exe" "$(winpath "$work/sample.exe")" "$(winpath "$work/game")" >"$work/table.txt" 2>/dev/null ||
  status=$?
tr -d '\r' <"$work/table.txt"
[ -n "$shots" ] && mkdir -p "$shots" && tr -d '\r' <"$work/table.txt" >"$shots/text-fit-$dpi.txt"
grep -q "DPI" "$work/table.txt" || fail "the text-fit program printed no table (status $status)"
grep -q "text fit at $dpi DPI" "$work/table.txt" || fail "the program did not run at $dpi DPI"
[ "$status" = 0 ] || fail "texts run out of their controls or panels at $dpi DPI (see the table)"
echo "PASS [text-fit $dpi]: every text fits at $dpi DPI"
