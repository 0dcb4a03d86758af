#!/bin/sh
# GDI+ comes from the system folder only, under wine64 and Xvfb, one scenario a run:
#   planted     a gdiplus.dll that leaves a marker when it is loaded lies beside the sample installer
#               (its folder is also the current one, as for a program started from Downloads) and
#               beside the uninstaller an installation wrote into the game's Marvenko folder; Wine
#               is told to prefer a native gdiplus.dll found in the search over its own. Each
#               program draws its window (pictures, not a blank face) and goes on the exit button
#               (the installer ending with 1; the uninstaller runs its window from a copy of itself
#               in the temporary folder, where one more planted DLL lies), and no marker appears
#   no-gdiplus  GDI+ cannot be loaded at all: a message box instead of the window, and status 0
# usage: planted-gdiplus.sh SCENARIO STUB_EXE TOOL_EXE PLANTED_GDIPLUS_DLL SOURCE_DIR [SCREENSHOT_DIR]
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick's import is missing.
set -eu
scenario=$1 stub=$2 tool=$3 planted=$4 src=$5 shots=${6:-${MARVENKO_SCREENSHOTS:-}}
label=gdiplus-$scenario shot_prefix="gdiplus-$scenario-"
. "$(dirname "$0")/lib.sh"
require_programs Xvfb xdotool import identify
[ -f "$planted" ] || fail "no planted DLL at $planted"
make_workspace
start_display 90
overrides=$WINEDLLOVERRIDES

downloads="$work/Downloads"
mkdir -p "$downloads"
build_sample "$downloads/sample.exe"
"$wine" reg add 'HKCU\Marvenko' /v language2 /t REG_SZ /d 1 /f >/dev/null 2>&1

# Starts a program from its own folder, with this load order for gdiplus.dll.
start() { # exe gdiplus-load-order
  (cd "$(dirname "$1")" && WINEDLLOVERRIDES="$overrides;gdiplus=$2" exec "$wine" "$1") >/dev/null 2>&1 &
  app_pid=$!
}

if [ "$scenario" = no-gdiplus ]; then
  start "$downloads/sample.exe" d
  box=$(find_window Marvenko) || fail "no message box without GDI+ (the program ended or never started)"
  sleep 1
  shot message
  [ -z "$(xdotool search --onlyvisible --name '^Marvenko mode installer$' 2>/dev/null)" ] || fail "the main window shows"
  xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  xdotool key --window "$box" Return
  await_exit 30
  [ "$status" = 0 ] || fail "exit status $status after the message, expected 0"
  echo "PASS [$label]: message box shown, ended with status 0"
  exit 0
fi

# The uninstaller: written into the game's Marvenko folder by an installation with the tool.
game="$work/game"
make_game "$game"
"$wine" "$tool" install "$(winpath "$downloads/sample.exe")" --game "$(winpath "$game")" >/dev/null 2>&1 ||
  fail "the sample could not be installed into the fake game"
uninstaller=$(find "$game/Marvenko" -name '*.exe' 2>/dev/null | head -n 1)
[ -n "$uninstaller" ] || fail "no uninstaller in the game's Marvenko folder"
cp "$planted" "$downloads/gdiplus.dll"
cp "$planted" "$game/Marvenko/gdiplus.dll"
# The temporary folder the uninstaller's copy runs from holds one too.
temp_dir=$(find "$WINEPREFIX/drive_c/users" -maxdepth 3 -type d -name Temp | head -n 1)
[ -n "$temp_dir" ] && cp "$planted" "$temp_dir/gdiplus.dll"

# Fails, naming the process, when the planted DLL left its marker anywhere.
not_loaded() { # name
  marker=$(find "$work" -name gdiplus-planted-ran.txt 2>/dev/null | head -n 1)
  [ -z "$marker" ] || fail "the planted gdiplus.dll was loaded by the $1: $marker: $(tr -d '\r' <"$marker")"
}
# Runs one program from beside the planted DLL: its window is drawn, the exit button ends it with 1
# (the uninstaller: it hands over to its copy at once, ending with 0, and the copy's window goes).
run() { # name exe
  start "$2" n,b
  if [ "$1" = uninstaller ]; then
    await_exit 60
    [ "$status" = 0 ] || fail "exit status $status of the uninstaller handing over to its copy, expected 0"
    # the copy is a new process that Wine starts in its own time: find_window waits for it
  fi
  win=$(find_window 'Marvenko mode installer' --onlyvisible) || { not_loaded "$1"; fail "the $1's window did not appear"; }
  sleep 1.5  # the fade-in takes 375 ms
  eval "$(xdotool getwindowgeometry --shell "$win")"
  shot "$1"
  # The skin and the photographs are GDI+'s work: a face of GDI alone has a few dozen colours.
  colours=$(import -window root -crop "${WIDTH}x$HEIGHT+$X+$Y" png:- | identify -format '%k' -)
  [ "$colours" -ge 1000 ] || fail "the $1's window shows $colours colours: its pictures were not drawn"
  xdotool mousemove $((X + 748)) $((Y + 28)) click 1
  if [ "$1" = uninstaller ]; then
    gone 'Marvenko mode installer' || fail "the $1's window stayed after its exit button"
  else
    await_exit 30
    [ "$status" = 1 ] || fail "exit status $status after the $1's exit button, expected 1"
  fi
  not_loaded "$1"
  echo "the $1: window ${WIDTH}x$HEIGHT with $colours colours, ended"
}
run installer "$downloads/sample.exe"
run uninstaller "$uninstaller"
echo "PASS [$label]: the installer and the uninstaller drew their windows and ended; the planted gdiplus.dll was never loaded"
