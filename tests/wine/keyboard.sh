#!/bin/sh
# The installer driven by the keyboard alone under wine64 and Xvfb: Tab reaches each button of the
# main window in its order (path box, browse, install, change, type, flag, exit) and Enter presses
# it. "change" opens the car picker, whose Escape closes it with the model unchanged; "browse"
# opens the folder browser (Escape cancels it); the flag opens the language chooser, whose Escape
# closes it while the installer stays; "exit" ends the installer with status 1, as a click does.
# usage: keyboard.sh STUB_EXE TOOL_EXE SOURCE_DIR [SCREENSHOT_DIR]
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick's import is missing.
set -eu
stub=$1 tool=$2 src=$3 shots=${4:-${MARVENKO_SCREENSHOTS:-}}
label=keyboard shot_prefix="keyboard-"
. "$(dirname "$0")/lib.sh"
require_programs Xvfb xdotool import
make_workspace
mkdir -p "$work/home/Desktop" "$work/home/Documents"
export HOME="$work/home" XDG_DESKTOP_DIR="$work/home/Desktop" XDG_DOCUMENTS_DIR="$work/home/Documents"
start_display 170

mkdir -p "$work/mod"
cp -r "$src/examples/sample-mod/." "$work/mod/"
"$wine" "$tool" build --stub "$(winpath "$stub")" --manifest "$(winpath "$work/mod/mod.json")" \
  -o "$(winpath "$work/sample.exe")" >/dev/null || fail "the sample installer could not be built"
"$wine" reg add 'HKCU\Marvenko' /v language2 /t REG_SZ /d 1 /f >/dev/null 2>&1
"$wine" "$work/sample.exe" >/dev/null 2>&1 &
app_pid=$!
win=$(find_window 'Marvenko mode installer' --onlyvisible) || fail "the main window did not appear"
sleep 2
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true

# key... : pressed in the window that has the focus now
keys() { xdotool key --delay 150 "$@"; sleep 0.5; }
alive() { kill -0 "$app_pid" 2>/dev/null || fail "the installer ended after $*"; }

# change: the fourth stop.
keys Tab Tab Tab Tab
shot change-reached
keys Return
find_window 'Select a model' --onlyvisible >/dev/null || fail "Enter on \"change\" opened no picker"
sleep 1
shot picker
keys Right Down
keys Escape
gone 'Select a model' || fail "Escape did not close the picker"
alive "Escape in the picker"

# browse: the second stop from the start of the order (Tab walks round: 7 stops).
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
keys Tab Tab Tab Tab Tab
keys Return
browser=$(find_window 'Browse for Folder' --onlyvisible) || fail "Enter on \"browse\" opened no folder browser"
sleep 1
shot browser
xdotool key --window "$browser" Escape
gone 'Browse for Folder' || fail "Escape did not close the folder browser"
alive "the browser's Escape"

# The flag: the sixth stop; the chooser opens, Escape closes it and the installer goes on.
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
keys Tab Tab Tab Tab
keys Return
find_untitled 116 111 || fail "Enter on the flag opened no language chooser"
chooser=$found
shot chooser
xdotool windowactivate --sync "$chooser" >/dev/null 2>&1 || true
keys Down
shot chooser-down
keys Escape
chooser_shown() { # whether a visible window without a name of the chooser's size is left
  for id in $(xdotool search --onlyvisible --name '^$' 2>/dev/null); do
    WIDTH="" HEIGHT=""
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"
    [ "$WIDTH" = 116 ] && [ "$HEIGHT" = 111 ] && return 0
  done
  return 1
}
i=0
while chooser_shown && [ $i -lt 20 ]; do sleep 0.5; i=$((i + 1)); done
shot chooser-closed
chooser_shown && fail "Escape did not close the language chooser"
alive "Escape in the language chooser"

# exit: the seventh stop; Enter fades the window out and the program ends with 1.
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
keys Tab
shot exit-reached
keys Return
await_exit 30
[ "$status" = 1 ] || fail "exit status $status after Enter on \"exit\", expected 1"
echo "PASS [keyboard]: change, browse, flag and exit reached with Tab and pressed with Enter; Escape closed the picker, the browser and the chooser"
