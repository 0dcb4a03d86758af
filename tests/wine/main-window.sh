#!/bin/sh
# End-to-end check of the real installer under wine64 and Xvfb, one scenario a run, each in a
# prefix and an X display of its own:
#   pictures     the sample mod: the window appears 964 x 600, its cut-away corner shows the
#                desktop behind it, it follows a drag, the exit button fades it out and the
#                process ends with 1
#   no-pictures  the sample without preview pictures: the window is 800 x 600
#   first-run    no stored language: the chooser comes first; a choice is stored and shows the window
#   damaged      a truncated installer: a clear message box, and the process ends with 0
#   notice       the sample installed with "/S" into a fake game (which stores that folder), then a
#                second mod on the same model opened on it: under the description its window names
#                the sample and says it stays (the other scenarios' windows show nothing there);
#                with the second mod installed too, the sample's uninstaller names it as staying
# usage: main-window.sh SCENARIO STUB_EXE TOOL_EXE SOURCE_DIR [SCREENSHOT_DIR]
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick's import is missing.
set -eu
scenario=$1 stub=$2 tool=$3 src=$4 shots=${5:-${MARVENKO_SCREENSHOTS:-}}
label=$scenario shot_prefix="$scenario-"
. "$(dirname "$0")/lib.sh"
require_programs Xvfb xdotool import
make_workspace
start_display 90

# The installer under test, built from the sample mod.
mkdir -p "$work/mod"
cp -r "$src/examples/sample-mod/." "$work/mod/"
if [ "$scenario" = no-pictures ]; then
  sed -i 's/^\( *"thumbnails": \)\[.*\],$/\1[],/' "$work/mod/mod.json"
  grep -q '"thumbnails": \[\],' "$work/mod/mod.json" || fail "could not take the pictures out of the manifest"
fi
"$wine" "$tool" build --stub "Z:$stub" --manifest "Z:$work/mod/mod.json" -o "Z:$work/sample.exe" >/dev/null ||
  fail "the sample installer could not be built"
if [ "$scenario" = damaged ]; then
  size=$(stat -c %s "$work/sample.exe")
  head -c $((size - 3)) "$work/sample.exe" > "$work/short.exe"
  mv "$work/short.exe" "$work/sample.exe"
fi
[ "$scenario" = first-run ] || "$wine" reg add 'HKCU\Marvenko' /v language2 /t REG_SZ /d 1 /f >/dev/null 2>&1

shown="$work/sample.exe"
if [ "$scenario" = notice ]; then
  # The second mod: the sample's manifest under a name of its own.
  cp -a "$work/mod" "$work/second-mod"
  sed -i 's/"mod_name": "Sample Admiral 1985"/"mod_name": "Second Admiral"/' "$work/second-mod/mod.json"
  grep -q '"mod_name": "Second Admiral"' "$work/second-mod/mod.json" || fail "could not rename the second mod"
  "$wine" "$tool" build --stub "Z:$stub" --manifest "Z:$work/second-mod/mod.json" -o "Z:$work/second.exe" >/dev/null ||
    fail "the second installer could not be built"
  make_game "$work/game"
  "$wine" "$work/sample.exe" /S "/D=$(winpath "$work/game")" >/dev/null 2>&1 || fail "the sample was not installed with /S"
  [ -f "$work/game/Marvenko/Uninstall sample Admiral.exe" ] || fail "the sample's installation left no uninstaller"
  shown="$work/second.exe"
fi

"$wine" "$shown" >/dev/null 2>&1 &
app_pid=$!

if [ "$scenario" = damaged ]; then
  box=$(find_window Marvenko) || fail "no message box for a damaged installer"
  sleep 1
  shot message
  [ -z "$(xdotool search --onlyvisible --name '^Marvenko mode installer$' 2>/dev/null)" ] || fail "the main window shows"
  xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  xdotool key --window "$box" Return
  await_exit 30
  [ "$status" = 0 ] || fail "exit status $status after the message, expected 0"
  echo "PASS [$scenario]: message box shown, ended with status 0"
  exit 0
fi

if [ "$scenario" = first-run ]; then
  find_window 'Marvenko mode installer' >/dev/null || fail "the main window was never made"
  sleep 2
  [ -z "$(xdotool search --onlyvisible --name '^Marvenko mode installer$' 2>/dev/null)" ] ||
    fail "the main window shows before a language is chosen"
  # The chooser: the visible window of 116 x 111 without a caption; "English" is its first row.
  find_untitled 116 111 || fail "the language chooser did not appear"
  sleep 1
  shot chooser
  xdotool mousemove $((X + 60)) $((Y + 16)) click 1
fi

win=$(find_window 'Marvenko mode installer' --onlyvisible) || fail "the main window did not appear"
sleep 1.5  # the fade-in takes 375 ms
eval "$(xdotool getwindowgeometry --shell "$win")"
expected_width=964
[ "$scenario" = no-pictures ] && expected_width=800
[ "$WIDTH" = $expected_width ] && [ "$HEIGHT" = 600 ] || fail "client size ${WIDTH}x$HEIGHT, expected ${expected_width}x600"
shot window

# The corner outside the rounded outline is key grey: the desktop (black) shows through it; the
# window's own body is not black.
corner=$(pixel $((X + 1)) $((Y + 1)))
body=$(pixel $((X + 100)) $((Y + 300)))
[ "$corner" = "0,0,0" ] || fail "the cut-away corner shows $corner, not the desktop"
[ "$body" != "0,0,0" ] && [ "$body" != "128,128,128" ] || fail "the window's body shows $body"

# The notice's place, the lower part of the mod's panel below the description: text there (many
# colours, anti-aliased) with the notice, the bare panel without.
colours=$(import -window root -crop "320x56+$((X + 292))+$((Y + 336))" -depth 8 txt:- | sed -n 's/.*  \(#[0-9A-Fa-f]*\) .*/\1/p' |
  sort -u | wc -l)
if [ "$scenario" = notice ]; then
  [ "$colours" -gt 8 ] || fail "no notice under the description ($colours colours there)"
  shot notice
elif [ "$scenario" != no-pictures ] && [ "$scenario" != damaged ]; then
  [ "$colours" -le 4 ] || fail "something is drawn where the notice would be ($colours colours there)"
fi

if [ "$scenario" = first-run ]; then
  "$wine" reg query 'HKCU\Marvenko' /v language2 2>/dev/null | tr -d '\r' | grep -q 'REG_SZ *1$' ||
    fail "the chosen language was not stored"
fi

if [ "$scenario" = pictures ]; then
  # Pressing on the description and dragging moves the window along with the pointer.
  x0=$X y0=$Y
  xdotool mousemove $((X + 300)) $((Y + 200)) mousedown 1
  for step in 1 2 3; do xdotool mousemove_relative -- 20 10; sleep 0.2; done
  xdotool mouseup 1
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$X" = $((x0 + 60)) ] && [ "$Y" = $((y0 + 30)) ] || fail "dragging by (60, 30) moved the window to $X,$Y from $x0,$y0"
fi

# The exit button (57 x 25 at 720, 16) fades the window out; the fade's end ends the process.
xdotool mousemove $((X + 748)) $((Y + 28)) click 1
await_exit 30
[ "$status" = 1 ] || fail "exit status $status after the exit button, expected 1"
if [ "$scenario" = notice ]; then
  "$wine" "$work/second.exe" /S "/D=$(winpath "$work/game")" >/dev/null 2>&1 || fail "the second mod was not installed with /S"
  # The uninstaller hands over to a copy of itself and ends: its window is the copy's.
  "$wine" "$work/game/Marvenko/Uninstall sample Admiral.exe" >/dev/null 2>&1 &
  app_pid=""
  win=$(find_window 'Marvenko mode installer' --onlyvisible) || fail "the uninstaller's window did not appear"
  sleep 1.5
  eval "$(xdotool getwindowgeometry --shell "$win")"
  colours=$(import -window root -crop "320x56+$((X + 292))+$((Y + 336))" -depth 8 txt:- |
    sed -n 's/.*  \(#[0-9A-Fa-f]*\) .*/\1/p' | sort -u | wc -l)
  [ "$colours" -gt 8 ] || fail "the uninstaller names no mod that stays ($colours colours there)"
  shot uninstaller
  xdotool mousemove $((X + 748)) $((Y + 28)) click 1
  gone 'Marvenko mode installer' || fail "the uninstaller's window did not go at its exit button"
fi
echo "PASS [$scenario]: window ${WIDTH}x$HEIGHT, key colour see-through, exit ended with status 1${x0:+, dragged}$([ "$scenario" = notice ] && echo ", the notice names the installed mod")"
