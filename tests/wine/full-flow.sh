#!/bin/sh
# The installer used as a player uses it, under wine64 and Xvfb, one scenario a run, each in a
# prefix, a home folder and an X display of its own:
#   install  first run: the language chooser comes up and "English" is chosen ("language2" reads
#            "1"); the car picker is opened, "Mesa" is chosen on the "Jeeps" tab after a wheel
#            notch, and the sample mod is installed into a fake game folder; Finish writes the
#            desktop and Favorites shortcuts and starts toolbar A (a probe that leaves a marker)
#            and ends with 1; the uninstaller that was written is run through its window (from a
#            copy of itself in the temporary folder) and is deleted, and the game folder is as
#            before, but for the ledger in its Marvenko folder and the archive's layout; Wine's list of installed programs shows "Sample Admiral 1985
#            (Mesa)" from the installation until the removal
#   manual   the type is switched to manual and remembered, the installation writes the mod's
#            folder with its ReadMe into the documents folder and says where, Finish stores
#            "GTASAInstallType" 2
#   modloader  the game folder runs Mod Loader and the mod can go there: Install asks (a task dialog)
#            and its default answer installs the mod as a Mod Loader mod: its folder under
#            modloader\ holds the entries and the data lines, the game's archive and data files
#            are untouched; the uninstaller, through its window, takes the folder away again
#   browse   "browse" opens the shell's folder browser titled with text 1 and the path box's folder
#            ("C:\Games\San Andreas\") pre-selected; Return hands it back into the path box
#            ("C:\Games\San Andreas"), and Install stores that folder
# usage: full-flow.sh SCENARIO STUB_EXE TOOL_EXE TOOLBAR_PROBE_EXE SOURCE_DIR [SCREENSHOT_DIR]
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick's import is missing.
set -eu
scenario=$1 stub=$2 tool=$3 probe=$4 src=$5 shots=${6:-${MARVENKO_SCREENSHOTS:-}}
label=$scenario shot_prefix="flow-$scenario-"
. "$(dirname "$0")/lib.sh"
require_programs Xvfb xdotool import
make_workspace
# A home of its own: the prefix links the desktop and the documents into it, so nothing of this
# run lands in the real user's folders.
mkdir -p "$work/home/Desktop" "$work/home/Documents"
export HOME="$work/home" XDG_DESKTOP_DIR="$work/home/Desktop" XDG_DOCUMENTS_DIR="$work/home/Documents"
export MARVENKO_TOOLBAR_MARKER="$(winpath "$work/toolbar-marker.txt")"
start_display 90

# The sample installer with the probe as toolbar A, and a fake game folder.
mkdir -p "$work/mod"
cp -r "$src/examples/sample-mod/." "$work/mod/"
cp "$probe" "$work/mod/probe.exe"
sed -i 's|^\(  "uploader": .*,\)$|\1\n  "toolbar_a": "probe.exe",|' "$work/mod/mod.json"
grep -q '"toolbar_a": "probe.exe"' "$work/mod/mod.json" || fail "could not add the toolbar probe to the manifest"
"$wine" "$tool" build --stub "$(winpath "$stub")" --manifest "$(winpath "$work/mod/mod.json")" \
  -o "$(winpath "$work/sample.exe")" >/dev/null || fail "the sample installer could not be built"
game="$work/game"
if [ "$scenario" = modloader ]; then
  # The sample's entries and data lines, without the text edit and the loose note (which a Mod
  # Loader mod cannot carry).
  sed -e '/"file_copies"/,/^  \],$/d' -e '/"text_edits"/,/^  \],$/d' "$work/mod/mod.json" >"$work/mod/modloader.json"
  grep -q text_edits "$work/mod/modloader.json" && fail "the text edit is still in the Mod Loader manifest"
  "$wine" "$tool" build --stub "$(winpath "$stub")" --manifest "$(winpath "$work/mod/modloader.json")" \
    -o "$(winpath "$work/sample.exe")" >/dev/null || fail "the Mod Loader sample could not be built"
  make_game "$game" --mod-loader
else
  make_game "$game"
fi
cp -a "$game" "$work/game-before"
"$wine" reg add 'HKCU\Marvenko' /v GTASAInstallPath /t REG_SZ /d "$(winpath "$game")" /f >/dev/null 2>&1
[ "$scenario" = install ] || "$wine" reg add 'HKCU\Marvenko' /v language2 /t REG_SZ /d 1 /f >/dev/null 2>&1
reg_value() { "$wine" reg query 'HKCU\Marvenko' /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"; }

main_window() { # sets X, Y of the main window's client area
  win=$(find_window 'Marvenko mode installer' --onlyvisible) || fail "the main window did not appear"
  sleep 1.5  # the fade-in takes 375 ms
  eval "$(xdotool getwindowgeometry --shell "$win")"
}
press() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; }
remove_through_window() { # uninstaller: it hands over to a copy of itself in the temporary folder
  # (ending with 0), so that the removal can delete it; the copy's window's Remove, then Finish
  "$wine" "$1" >/dev/null 2>&1 &
  app_pid=$!
  await_exit 60
  [ "$status" = 0 ] || fail "exit status $status handing over to the uninstaller's copy, expected 0"
  # the copy is a new process that Wine starts in its own time: main_window waits for it
  main_window
  shot uninstaller
  press 168 544
  sleep 3
  shot removed
  press 168 544
  gone 'Marvenko mode installer' || fail "the window stayed after the removal's Finish"
  [ ! -f "$1" ] || fail "the used uninstaller is still there"
}
entry() { # archive-entry file: the entry of the game's archive, taken out with the tool
  "$wine" "$tool" img get "$(winpath "$1/models/gta3.img")" "$2" "$(winpath "$3")" >/dev/null 2>&1
}

# ---- browse: the folder browser, pre-selecting the path box's folder, hands it back ----
if [ "$scenario" = browse ]; then
  # Wine's browser selects a folder on drive C: but cannot walk down a path through Z:, so this game
  # lies in the prefix. The stored folder ends in a backslash and the browser's answer does not:
  # the path box and the folder stored on Install show whether the answer went into the box.
  "$wine" "$tool" fake-game 'C:\Games\San Andreas' >/dev/null || fail "no fake game folder in the prefix"
  "$wine" reg add 'HKCU\Marvenko' /v GTASAInstallPath /t REG_SZ /d 'C:\Games\San Andreas\' /f >/dev/null 2>&1
  # The text the windows draw is traced, line by line, to read the browser's title and the path box.
  WINEDEBUG=+font "$wine" "$work/sample.exe" >/dev/null 2>"$work/trace" &
  app_pid=$!
  main_window
  # Cancelled first: the path box stays as it was. (In a new prefix Wine's browser also fails to
  # walk down to the folder on its first opening, and only on that one.)
  press 348 512  # "browse"
  browser=$(find_window 'Browse for Folder' --onlyvisible) || fail "the folder browser did not open"
  sleep 1
  cancelled=$(wc -l <"$work/trace")
  xdotool key --window "$browser" Escape 2>/dev/null
  gone 'Browse for Folder' || fail "the browser stayed open after Escape"
  sleep 1
  box_text_since() { # line: the text the path box drew from that trace line on, its pieces joined
    tail -n "+$1" "$work/trace" |
      sed -n 's/.*ExtTextOutW 0x[0-9a-f]*, [0-9]*, [0-9]*, 00003000, .*L"\(.*\)", [0-9]*, 0x[0-9a-f]*)$/\1/p' |
      tr -d '\n' | sed 's/\\\\/\\/g'
  }
  shown=$(box_text_since "$cancelled")
  [ -z "$shown" ] || [ "$shown" = 'C:\Games\San Andreas\' ] || fail "a cancelled browser changed the path box to \"$shown\""
  clicked=$(wc -l <"$work/trace")
  press 348 512
  browser=$(find_window 'Browse for Folder' --onlyvisible) || fail "the folder browser did not open again"
  sleep 1
  shot browser
  # The title is drawn in a control of its own (at its origin), not in the main window's label.
  tail -n "+$clicked" "$work/trace" |
    grep -q 'ExtTextOutW 0x[0-9a-f]*, 0, 0, .*L"Select folder with the installed GTA SA game"' ||
    fail "the browser's title is not text 1"
  accepted=$(wc -l <"$work/trace")
  xdotool key --window "$browser" Return 2>/dev/null
  gone 'Browse for Folder' || fail "the browser stayed open after Return"
  sleep 1
  shot browsed
  shown=$(box_text_since "$accepted")
  [ "$shown" = 'C:\Games\San Andreas' ] ||
    fail "the path box shows \"$shown\" after the browser, not the pre-selected folder"
  press 168 544
  sleep 3
  [ "$(reg_value GTASAInstallPath)" = 'C:\Games\San Andreas' ] ||
    fail "Install stored \"$(reg_value GTASAInstallPath)\", not the folder the browser handed back"
  press 748 28
  await_exit 60
  [ "$status" = 1 ] || fail "exit status $status after the exit button, expected 1"
  echo "PASS [$scenario]: the browser titled with text 1 handed back the pre-selected folder"
  exit 0
fi

"$wine" "$work/sample.exe" >/dev/null 2>&1 &
app_pid=$!

if [ "$scenario" = install ]; then
  # ---- first run: the chooser, "English" ----
  find_window 'Marvenko mode installer' >/dev/null || fail "the main window was never made"
  find_untitled 116 111 || fail "the language chooser did not appear"
  [ -z "$(xdotool search --onlyvisible --name '^Marvenko mode installer$' 2>/dev/null)" ] ||
    fail "the main window shows before a language is chosen"
  sleep 1
  xdotool mousemove $((X + 60)) $((Y + 16)) click 1
  main_window
  shot main
  [ "$(reg_value language2)" = 1 ] || fail "\"language2\" reads \"$(reg_value language2)\", not 1"

  # ---- a picture enlarged: a preview of 800 x 600 over the main window, closed again ----
  mx=$X my=$Y
  press 870 230
  sleep 1.5
  preview=""
  for id in $(xdotool search --onlyvisible --name '^$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    [ "$WIDTH" = 800 ] && [ "$HEIGHT" = 600 ] && [ "$X" = "$mx" ] && [ "$Y" = "$my" ] && preview=$id
  done
  [ -n "$preview" ] || fail "no preview over the main window after a click on a thumbnail"
  shot preview
  X=$mx Y=$my
  press 764 20  # its close button
  # The fades are slow under Wine on a virtual display (every step repaints a layered window):
  # the preview is given a few seconds to fade out.
  i=0
  while [ $i -lt 20 ]; do
    open=$(xdotool search --onlyvisible --name '^$' 2>/dev/null | while read -r id; do
      eval "$(xdotool getwindowgeometry --shell "$id")"; [ "$WIDTH" = 800 ] && echo "$id"; done) || true
    [ -z "$open" ] && break
    sleep 0.5
    i=$((i + 1))
  done
  [ -z "$open" ] || fail "the preview stayed open after its close button"
  X=$mx Y=$my

  # ---- the car picker: "Jeeps" tab, a wheel notch, "Mesa" ----
  press 355 100
  picker=$(find_window 'Select a model' --onlyvisible) || fail "the car picker did not open"
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$picker")"
  [ "$WIDTH" = 654 ] && [ "$HEIGHT" = 568 ] || fail "the car picker is ${WIDTH}x$HEIGHT, not 654x568"
  # Five tabs of 130 pixels from x 2; "Jeeps" is the fourth.
  press $((2 + 3 * 130 + 65)) 12
  sleep 0.5
  xdotool click 5
  sleep 0.5
  shot picker
  # Mesa: the second picture of the second row, 15 pixels higher after the notch.
  press $((2 + 214 + 100)) $((26 + 150 - 15 + 60))
  gone 'Select a model' || fail "the picker stayed open after a choice"

  # ---- install ----
  main_window
  press 168 544
  sleep 3
  shot installed
  cp "$work/mod/files/admiral.dff" "$work/expected.dff"
  entry "$game" mesa.dff "$work/mesa.dff" || fail "the archive holds no mesa.dff"
  cmp -s -n "$(stat -c %s "$work/expected.dff")" "$work/mesa.dff" "$work/expected.dff" ||
    fail "mesa.dff is not the mod's model"
  [ "$(reg_value GTASAInstallPath)" = "$(winpath "$game")" ] || fail "the game folder was not stored"
  uninstaller=$(find "$game/Marvenko" -name '*.exe' 2>/dev/null | head -n 1)
  [ -n "$uninstaller" ] || fail "no uninstaller in the game folder"
  # Listed among the system's programs, for the user or (elevated) for the machine, by Wine's own
  # list of them.
  listed() { "$wine" uninstaller --list 2>/dev/null | tr -d '\r' | grep -qxF 'Marvenko Uninstall sample Mesa|||Sample Admiral 1985 (Mesa)'; }
  listed || fail "the installation is not among the programs: $("$wine" uninstaller --list 2>/dev/null | tr -d '\r')"
  apps_entry=$(for root in HKCU HKLM; do
    "$wine" reg query "$root\Software\Microsoft\Windows\CurrentVersion\Uninstall\Marvenko Uninstall sample Mesa" 2>/dev/null ||
      true
  done | tr -d '\r')
  printf '%s\n' "$apps_entry" | grep -qF "QuietUninstallString    REG_SZ    \"$(winpath "$uninstaller")\" /S" ||
    fail "the programs entry has no quiet removal of the uninstaller: $apps_entry"
  printf '%s\n' "$apps_entry" | grep -q 'EstimatedSize *REG_DWORD *0x[1-9a-f]' || fail "the programs entry has no size"

  # ---- Finish: shortcuts, toolbar A, fade-out ----
  press 168 544
  await_exit 60
  [ "$status" = 1 ] || fail "exit status $status after Finish, expected 1"
  favorites=$(find "$WINEPREFIX/drive_c/users" -path '*Favorites/Marvenko.url' 2>/dev/null | head -n 1)
  [ -n "$favorites" ] || fail "no Marvenko.url in Favorites"
  [ -f "$HOME/Desktop/Marvenko.url" ] || fail "no Marvenko.url on the desktop"
  head -c 24 "$HOME/Desktop/Marvenko.url" | od -c | grep -q 'I   n   t' || fail "the desktop shortcut is no Internet shortcut"
  i=0
  while [ ! -f "$work/toolbar-marker.txt" ] && [ $i -lt 20 ]; do sleep 0.5; i=$((i + 1)); done
  [ -f "$work/toolbar-marker.txt" ] || fail "the toolbar program was not started"

  # ---- the uninstaller, through its window ----
  remove_through_window "$uninstaller"
  ! listed || fail "the removal left the installation among the programs"
  entry "$game" mesa.dff "$work/mesa-after.dff" || fail "mesa.dff is gone from the archive"
  entry "$work/game-before" mesa.dff "$work/mesa-before.dff" || fail "no stock mesa.dff"
  cmp -s "$work/mesa-after.dff" "$work/mesa-before.dff" || fail "mesa.dff was not put back"
  "$wine" "$tool" img list "$(winpath "$game/models/gta3.img")" | tr -d '\r' | cut -f1,3 | sort > "$work/after.list"
  "$wine" "$tool" img list "$(winpath "$work/game-before/models/gta3.img")" | tr -d '\r' | cut -f1,3 | sort > "$work/before.list"
  cmp -s "$work/after.list" "$work/before.list" || fail "the archive's entries differ after the removal"
  # Every other file and folder as it was: the uninstaller and the folders the installation made
  # are gone; the Marvenko folder keeps the ledger of installations.
  rm -rf "$game/Marvenko" "$game/models/gta3.img" "$work/game-before/models/gta3.img"
  diff -r "$work/game-before" "$game" >/dev/null || fail "the game folder differs after the removal: $(diff -rq "$work/game-before" "$game" | head -n 3)"
  echo "PASS [$scenario]: chooser, Mesa from the Jeeps tab, installed, shortcuts and toolbar at Finish, removed"
  exit 0
fi

# ---- modloader: the question, its default answer, the mod's folder, the uninstaller ----
if [ "$scenario" = modloader ]; then
  main_window
  press 168 544
  dialog=$(find_window 'Marvenko' --onlyvisible) || fail "Install asked nothing in a game folder that runs Mod Loader"
  sleep 1
  shot question
  xdotool key --window "$dialog" Return
  sleep 3
  shot installed
  mod="$game/modloader/Sample Admiral 1985"
  [ -d "$mod" ] || fail "no mod folder under modloader: $(ls "$game/modloader")"
  cmp -s "$mod/gta3.img/admiral.dff" "$work/mod/files/admiral.dff" || fail "the mod folder holds no admiral.dff of the mod"
  cmp -s "$mod/gta3.img/admiral.txd" "$work/mod/files/admiral.txd" || fail "the mod folder holds no admiral.txd of the mod"
  head -n 1 "$mod/Sample Admiral 1985.txt" | grep -q '^445, ' || fail "the data lines do not begin with the Admiral's vehicles.ide line"
  grep -q '^admiral, 1,1, 3,3, 6,6, 0,0' "$mod/Sample Admiral 1985.txt" || fail "no carcols line in the stock layout"
  cmp -s "$game/models/gta3.img" "$work/game-before/models/gta3.img" || fail "the game's archive changed"
  diff -r "$game/data" "$work/game-before/data" >/dev/null || fail "the game's data files changed"
  [ -z "$(reg_value GTASAModLoader)" ] || fail "the answer was remembered without the tick"
  uninstaller=$(find "$game/Marvenko" -name '*.exe' 2>/dev/null | head -n 1)
  [ -n "$uninstaller" ] || fail "no uninstaller in the game folder"
  press 168 544
  await_exit 60
  [ "$status" = 1 ] || fail "exit status $status after Finish, expected 1"

  remove_through_window "$uninstaller"
  [ ! -e "$mod" ] || fail "the mod's folder is still there: $(find "$mod" | head -n 5)"
  rm -rf "$game/Marvenko"
  diff -r "$work/game-before" "$game" >/dev/null || fail "the game folder differs after the removal: $(diff -rq "$work/game-before" "$game" | head -n 3)"
  echo "PASS [$scenario]: asked, installed as a Mod Loader mod with the game's files untouched, removed with its folder"
  exit 0
fi

# ---- manual: switch, remember, install into the documents folder, Finish ----
main_window
press 572 585
sleep 0.5
press 430 584  # "remember?"
sleep 0.5
shot manual
press 168 544
# The player is told where the files went; OK leads on to the finished screen.
box=$(find_window Marvenko --onlyvisible) || fail "no notice of where the manual installation put the files"
sleep 1
shot manual-where
xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
xdotool key --window "$box" Return
sleep 2
shot manual-done
readme=$(find "$HOME/Documents" "$WINEPREFIX/drive_c/users" -path '*Marvenko mods/sample/ReadMe.txt' 2>/dev/null | head -n 1)
[ -n "$readme" ] || fail "no ReadMe.txt in the documents folder's Marvenko mods\\sample"
folder=$(dirname "$readme")
[ -f "$folder/Marvenko.url" ] || fail "no site shortcut in the mod's folder"
[ -f "$folder/Import into IMG/admiral.dff" ] || fail "no model file in the folder's Import into IMG"
head -n 1 "$readme" | grep -q 'Sample Admiral 1985' || fail "the ReadMe does not begin with the mod's name"
cmp -s "$work/game-before/models/gta3.img" "$game/models/gta3.img" || fail "the manual installation changed the game"
press 168 544
await_exit 60
[ "$status" = 1 ] || fail "exit status $status after Finish, expected 1"
[ "$(reg_value GTASAInstallType)" = 2 ] || fail "\"GTASAInstallType\" reads \"$(reg_value GTASAInstallType)\", not 2"
echo "PASS [$scenario]: manual folder with its ReadMe, type remembered"
