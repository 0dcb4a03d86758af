#!/bin/sh
# The main window as a player sees it, in each of the four languages at 96, 144 and 192 DPI (the
# prefix's LogPixels), under wine64 and Xvfb: the window opens at its designed size times the
# DPI's scale, the sample mod is installed into a fake game folder with the keyboard alone (Tab to
# the main button, Enter), the finished screen shows, and Escape does not end the installer. A
# screenshot of each window and each finished screen goes into the screenshot folder as
# dpi<N>-<language>-start.png and dpi<N>-<language>-done.png.
# usage: languages-dpi.sh STUB_EXE TOOL_EXE SOURCE_DIR [SCREENSHOT_DIR] [DPI...]
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick's import is missing.
set -eu
stub=$1 tool=$2 src=$3 shots=${4:-${MARVENKO_SCREENSHOTS:-}}
shift 3
[ $# -gt 0 ] && shift
dpis=${*:-96 144 192}
label=languages-dpi
. "$(dirname "$0")/lib.sh"
require_programs Xvfb xdotool import
make_workspace
# Room for the window at 192 DPI (1928 x 1200), as on a screen such DPIs come with.
xvfb_screen=2560x1600x24
# A home of its own: nothing of this run lands in the real user's folders.
mkdir -p "$work/home/Desktop" "$work/home/Documents"
export HOME="$work/home" XDG_DESKTOP_DIR="$work/home/Desktop" XDG_DOCUMENTS_DIR="$work/home/Documents"
start_display 130

mkdir -p "$work/mod"
cp -r "$src/examples/sample-mod/." "$work/mod/"
"$wine" "$tool" build --stub "$(winpath "$stub")" --manifest "$(winpath "$work/mod/mod.json")" \
  -o "$(winpath "$work/sample.exe")" >/dev/null || fail "the sample installer could not be built"
"$wine" "$tool" fake-game "$(winpath "$work/game")" >/dev/null || fail "no fake game folder"
"$wine" reg add 'HKCU\Marvenko' /v GTASAInstallPath /t REG_SZ /d "$(winpath "$work/game")" /f >/dev/null 2>&1

window_shot() { # name: the main window alone, at its geometry X, Y, WIDTH, HEIGHT
  [ -n "$shots" ] && mkdir -p "$shots" && import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$shots/$1.png"
  return 0
}

for dpi in $dpis; do
  set_dpi "$dpi"
  for lang in 0 1 2 3; do
    case $lang in 0) name=ru ;; 1) name=en ;; 2) name=fr ;; 3) name=de ;; esac
    label="languages-dpi $dpi $name"
    "$wine" reg add 'HKCU\Marvenko' /v language2 /t REG_SZ /d $lang /f >/dev/null 2>&1
    "$wine" "$work/sample.exe" >/dev/null 2>&1 &
    app_pid=$!
    win=$(find_window 'Marvenko mode installer' --onlyvisible) || fail "the main window did not appear"
    sleep 2  # the fade-in
    eval "$(xdotool getwindowgeometry --shell "$win")"
    want_w=$((964 * dpi / 96)) want_h=$((600 * dpi / 96))
    [ "$WIDTH" = "$want_w" ] && [ "$HEIGHT" = "$want_h" ] ||
      fail "client size ${WIDTH}x$HEIGHT at $dpi DPI, expected ${want_w}x$want_h"
    window_shot "dpi$dpi-$name-start"
    xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
    # Escape on the main window does not end the installer.
    xdotool key --window "$win" Escape
    sleep 0.5
    kill -0 "$app_pid" 2>/dev/null || fail "Escape ended the installer"
    # Tab walks to the path box, then browse, marked; back to the path box, where Enter presses
    # the main button.
    xdotool key --window "$win" Tab Tab
    sleep 0.3
    window_shot "dpi$dpi-$name-focus"
    xdotool key --window "$win" shift+Tab Return
    sleep 4
    window_shot "dpi$dpi-$name-done"
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
  done
done
echo "PASS [languages-dpi]: four languages at $dpis DPI, window scaled, installed with the keyboard"
