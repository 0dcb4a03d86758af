#!/bin/sh
# The studio under wine64 and Xvfb, driven with the pointer and the keyboard as an author drives it:
# a new mod for the Admiral (its manifest placed with the Save dialog), its name, description and
# author typed, two model files and a picture added through the Open dialog, the settings lines
# taken from a game folder, Build. The installer it wrote must be byte for byte the one
# `marvenko build` makes from the manifest the studio saved, and must install into a game folder and
# come out again leaving it as it was (with the native tool). Try it on the game then copies what the
# mod touches of that game folder (an archive of some 200 MB) into a folder of its own under the
# temporary folder, installs there and takes the mod out, photographed while it runs and after;
# the game folder must be byte for byte as it was and the copy gone. Then the window and the preview are
# photographed in each of the four languages. Last, a mod as downloaded (a zip) is imported through
# Import... and the Open dialog, photographed with the import's notes among the findings, saved
# into a folder of its own through the Save dialog and built: again the tool's bytes, and no
# temporary folder of the import is left. Prints the time from the studio's start to the built
# installer.
# With STUDIO_SCREEN=1366x768@144 in the environment it is a laptop's small screen at 144 DPI
# instead (the prefix's LogPixels): the sample mod is opened from the command line and built with
# Ctrl+B; the window must fit the screen with the status line inside it, saying what the build did
# (its area no longer blank), and is photographed after the build. Then the model box is given a
# model by the first letters of its name, Ctrl+S saves and Alt+B (the Build button's letter) builds
# again.
# usage: studio.sh STUDIO_EXE STUB_EXE NATIVE_TOOL SOURCE_DIR [SCREENSHOT_DIR]
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick's import is missing.
set -eu
studio=$1 stub=$2 native=$3 src=$4 shots=${5:-${MARVENKO_SCREENSHOTS:-}}
label=studio shot_prefix=studio-
screen=${STUDIO_SCREEN:-}
dpi=96
if [ -n "$screen" ]; then
  dpi=${screen#*@} xvfb_screen="${screen%@*}x24" label="studio $screen" shot_prefix="studio-dpi$dpi-"
fi
. "$(dirname "$0")/lib.sh"
require_programs Xvfb xdotool import identify convert zip
[ -x "$native" ] || skip "no native tool at $native (build the native preset first)"
make_workspace
start_display 140
[ "$dpi" = 96 ] || set_dpi "$dpi"

# Places in the studio's window, in the layout's units (a 96-DPI screen's pixels): the layout is
# designed at its smallest client size, 860 x 420, and its rows follow what the window has beyond
# it (dx, dy once the window is there): the pages take half of the extra width and all the extra
# height, the findings' column the other half.
click() { xdotool mousemove $((X + $1 * dpi / 96)) $((Y + $2 * dpi / 96)) click 1; sleep 0.4; }
measure() { # the window's geometry and what it has beyond the smallest size
  eval "$(xdotool getwindowgeometry --shell "$win")"
  dx=$((WIDTH * 96 / dpi - 860)) dy=$((HEIGHT * 96 / dpi - 420))
  pdx=$((dx / 2))
}
page() { tab=$(((520 + pdx - 4) / 6)); click $((10 + tab * $1 + tab / 2)) 57; }  # the page control's tabs
language_box() { click $((807 + dx)) 20; }
nowhere() { click 699 22; }  # between Preview and the language's caption

if [ -n "$screen" ]; then
  # The sample mod beside a kit, opened as a manifest given on the command line.
  kit="$work/kit" mod="$work/sample"
  mkdir -p "$kit"
  cp "$studio" "$kit/studio.exe"
  cp "$stub" "$kit/installer.exe"
  cp -r "$src/examples/sample-mod" "$mod"
  (cd "$kit" && exec "$wine" studio.exe "$(winpath "$mod/mod.json")") >/dev/null 2>&1 &
  app_pid=$!
  win=$(find_window 'Marvenko Studio - .*mod\.json' --onlyvisible) || fail "the studio's window did not appear"
  sleep 2
  measure
  sw=${screen%x*} sh=${screen#*x}
  sh=${sh%@*}
  echo "window ${WIDTH}x$HEIGHT at $X,$Y on a ${sw}x$sh screen at $dpi DPI"
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$sw" ] && [ $((Y + HEIGHT)) -le "$sh" ] ||
    fail "the window (${WIDTH}x$HEIGHT at $X,$Y) does not fit the ${sw}x$sh screen"
  [ "$dx" -ge 0 ] && [ "$dy" -ge 0 ] || fail "the window is smaller than its smallest size (${WIDTH}x$HEIGHT)"
  # The status line, in the screen's pixels: the findings' column, at the bottom.
  status_box() {
    import -window root -crop "$(((316 + pdx) * dpi / 96))x$((88 * dpi / 96))+$((X + (536 + pdx) * dpi / 96))+$((Y + (324 + dy) * dpi / 96))" \
      +repage "$work/status.png"
    convert "$work/status.png" -colorspace gray -format '%[fx:minima]' info:
  }
  # Blank (the window's face, no text) before the build.
  before=$(status_box)
  awk "BEGIN { exit !($before > 0.9) }" || fail "the status line is not blank before the build (darkest $before)"
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
  xdotool key --window "$win" ctrl+b
  i=0
  while [ -z "$(ls "$mod"/*.exe 2>/dev/null)" ] && [ $i -lt 60 ]; do sleep 0.5; i=$((i + 1)); done
  [ -n "$(ls "$mod"/*.exe 2>/dev/null)" ] || fail "Ctrl+B built no installer"
  sleep 1
  shot built
  darkest=$(status_box)
  awk "BEGIN { exit !($darkest < 0.4) }" || fail "the status line shows nothing after the build (darkest $darkest)"
  "$native" build --stub "$stub" --manifest "$mod/mod.json" -o "$work/by-tool.exe" >/dev/null ||
    fail "the tool does not build the sample"
  cmp -s "$(ls "$mod"/*.exe | head -n 1)" "$work/by-tool.exe" || fail "the studio's installer differs from the tool's"
  # The model box finds a model by the first letters typed; Ctrl+S saves the choice.
  click 240 $((197 + dy))
  xdotool type --delay 60 infer
  xdotool key Return
  sleep 0.5
  shot typed
  xdotool key --window "$win" ctrl+s
  sleep 1
  grep -q '"model_name": "Infernus"' "$mod/mod.json" || fail "typing \"infer\" into the model box and Ctrl+S did not make it the Infernus: $(grep model_name "$mod/mod.json")"
  # Alt and a caption's letter: &Build builds again, now for the Infernus.
  installer=$(ls "$mod"/*.exe | head -n 1)
  "$native" build --stub "$stub" --manifest "$mod/mod.json" -o "$work/infernus-by-tool.exe" >/dev/null ||
    fail "the tool does not build the saved manifest"
  xdotool key --window "$win" alt+b
  i=0
  while ! cmp -s "$installer" "$work/infernus-by-tool.exe" && [ $i -lt 40 ]; do sleep 0.5; i=$((i + 1)); done
  cmp -s "$installer" "$work/infernus-by-tool.exe" || fail "Alt+B did not build the installer again"
  echo "PASS [$label]: the window fits the screen, Ctrl+B built the tool's bytes and the status line says so; the model box found the Infernus by its first letters, Ctrl+S saved it and Alt+B built it"
  exit 0
fi

# The kit as the release packs it, the author's own files elsewhere, and a game folder.
kit="$work/kit" author="$work/author" game="$work/game" mod="$work/my-admiral"
# The mod's folder is not there yet: New makes it.
mkdir -p "$kit" "$author"
cp "$studio" "$kit/studio.exe"
cp "$stub" "$kit/installer.exe"
"$native" fake-model "$author/admiral.dff" --label "studio body" >/dev/null
"$native" fake-model "$author/admiral.txd" --label "studio paint" >/dev/null
cp "$src/examples/sample-mod/pictures/1.jpg" "$author/front.jpg"
"$native" fake-game "$game" >/dev/null
# An entry large enough that the try's copy takes a moment, to be seen while it runs.
head -c 200000000 /dev/urandom >"$work/filler.bin"
"$native" img put "$game/models/gta3.img" filler.dat "$work/filler.bin" --in-place >/dev/null
rm -f "$work/filler.bin"
cp -r "$game" "$work/game-before"

# Types into the field under the point, replacing what it held.
field() { # x y text
  click "$1" "$2"
  xdotool key ctrl+Home ctrl+shift+End
  xdotool type --delay 15 "$3"
  sleep 0.3
}
# Answers the system's file dialog of this title with a whole path.
dialog() { # title path
  box=$(find_window "$1" --onlyvisible) || fail "no dialog \"$1\""
  sleep 1
  xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  xdotool type --delay 10 "$2"
  xdotool key Return
  gone "$1" || fail "the dialog \"$1\" stayed open"
  sleep 0.5
}

started=$(date +%s.%N)
(cd "$kit" && exec "$wine" studio.exe) >/dev/null 2>&1 &
app_pid=$!
win=$(find_window 'Marvenko Studio' --onlyvisible) || fail "the studio's window did not appear"
sleep 1
measure
[ "$WIDTH" = 1000 ] && [ "$HEIGHT" = 640 ] || fail "the window is ${WIDTH}x$HEIGHT, designed to open at 1000x640"
shot empty

# New: the Admiral, chosen before, and the manifest's place in a folder that is not there yet.
click 48 22
dialog 'New mod: its manifest, mod.json, in an empty folder' "$(winpath "$mod/mod.json")"
[ -f "$mod/mod.json" ] || fail "New wrote no mod.json"
field $((140 + (260 + pdx) / 2)) 89 'Studio Admiral'
field 190 126 'Made in the studio window.'
field $((140 + (260 + pdx) / 2)) $((229 + dy)) 'Studio author'
# The e-mail and the site New wrote are examples, which the checks refuse to build.
field $((140 + (260 + pdx) / 2)) $((257 + dy)) 'studio@mods.example'
field $((140 + (260 + pdx) / 2)) $((285 + dy)) 'https://mods.example/'

page 1
click 75 $((167 + dy))
dialog 'Add model files' "$(winpath "$author/admiral.dff")"
click 75 $((167 + dy))
dialog 'Add model files' "$(winpath "$author/admiral.txd")"
shot models
page 2
shot files

page 3
field 120 $((361 + dy)) "$(winpath "$game")"
click 140 $((391 + dy))
shot settings

page 5
click 75 $((277 + dy))
dialog 'Add pictures' "$(winpath "$author/front.jpg")"
shot pictures

installer="$mod/Studio Admiral.exe"
click 382 22
i=0
while [ ! -f "$installer" ] && [ $i -lt 60 ]; do sleep 0.5; i=$((i + 1)); done
[ -f "$installer" ] || fail "Build wrote no installer"
built=$(date +%s.%N)
shot built

# The manifest as saved builds the same bytes with the tool.
grep -q '"mod_name": "Studio Admiral"' "$mod/mod.json" || fail "the manifest lacks the typed name"
[ -f "$mod/files/admiral.dff" ] && [ -f "$mod/files/admiral.txd" ] && [ -f "$mod/pictures/front.jpg" ] ||
  fail "the author's files were not brought into the mod's folder"
grep -Eq '"file_type": ?"handling.cfg"' "$mod/mod.json" || fail "no settings line from the game folder"
"$native" build --stub "$stub" --manifest "$mod/mod.json" -o "$work/by-tool.exe" >/dev/null ||
  fail "the tool does not build the studio's manifest"
cmp -s "$installer" "$work/by-tool.exe" || fail "the studio's installer differs from the tool's"

# It installs and comes out again.
"$native" install "$installer" --game "$game" --language en >/dev/null 2>&1 || fail "the installer does not install"
cmp -s "$game/models/gta3.img" "$work/game-before/models/gta3.img" && fail "the installation changed no archive"
uninstaller=$(find "$game/Marvenko" -name '*.exe' | head -n 1)
[ -n "$uninstaller" ] || fail "no uninstaller was written"
"$native" uninstall "$uninstaller" --game "$game" --language en >/dev/null 2>&1 || fail "the uninstaller does not remove"
rm -f "$game/Marvenko/installations.ledger" "$game/Marvenko/installations.ledger.copy"
rmdir "$game/Marvenko" 2>/dev/null || true
diff -r "$work/game-before" "$game" >/dev/null || fail "the game folder is not back as it was: $(diff -rq "$work/game-before" "$game" | head -n 3)"

# Try it on the game: the folder typed on the settings lines' page. Its copy lives in a folder of
# the studio's under the user's temporary folder while it runs, and goes when it ends.
try_folders() { find "$WINEPREFIX/drive_c/users" -maxdepth 6 -type d -name 'marvenko-try-*' 2>/dev/null; }
try_started=$(date +%s.%N)
click 560 22
i=0
while [ -z "$(try_folders)" ] && [ $i -lt 60 ]; do sleep 0.1; i=$((i + 1)); done
[ -n "$(try_folders)" ] || fail "Try made no copy of its own"
sleep 0.3
shot try-running
i=0
while [ -n "$(try_folders)" ] && [ $i -lt 240 ]; do sleep 0.5; i=$((i + 1)); done
[ -z "$(try_folders)" ] || fail "the try's copy is still there: $(try_folders)"
try_ended=$(date +%s.%N)
sleep 1
shot try-done
kill -0 "$app_pid" 2>/dev/null || fail "the studio ended during the try"
diff -r "$work/game-before" "$game" >/dev/null || fail "Try changed the game folder: $(diff -rq "$work/game-before" "$game" | head -n 3)"

# The window and the preview in each language (the choice box's lines: Русский, English,
# Français, Deutsch).
page 0
for lang in 0 1 2 3; do
  name=$(echo "ru en fr de" | cut -d' ' -f$((lang + 1)))
  language_box
  xdotool key Home
  k=0
  while [ $k -lt $lang ]; do xdotool key Down; k=$((k + 1)); done
  xdotool key Return
  # A click on the window's empty place: the choice box's list is closed, whatever Wine kept open.
  nowhere
  # Each line passed over in the open list is a language taken: the window is given time to
  # settle on the last before it is photographed.
  sleep 3
  shot "$name"
  click 656 22
  preview=$(find_window 'Marvenko mode installer' --onlyvisible) || fail "no preview ($name)"
  sleep 1.5  # the fade-in
  shot "preview-$name"
  # The preview lies over the studio; its own exit button closes it, and only it.
  eval "$(xdotool getwindowgeometry --shell "$preview" | sed 's/^/P/')"
  xdotool mousemove $((PX + 748)) $((PY + 28)) click 1
  gone 'Marvenko mode installer' || fail "the preview's exit button did not close it ($name)"
  kill -0 "$app_pid" 2>/dev/null || fail "the preview's exit button ended the studio ($name)"
done

# Import...: a download as a zip (a folder with the models, a readme and a screenshot), chosen in
# the Open dialog after the question "an archive or a folder" (its first answer, the default).
# Back to English first: the dialogs are found by their English titles.
language_box
xdotool key Home Down Return
nowhere
download="$work/download/Admiral Tuning"
mkdir -p "$download/models" "$download/screens"
"$native" fake-model "$download/models/admiral.dff" --label "downloaded body" >/dev/null
"$native" fake-model "$download/models/admiral.txd" --label "downloaded paint" >/dev/null
cp "$src/examples/sample-mod/pictures/1.jpg" "$download/screens/shot.jpg"
printf 'Admiral Tuning\r\n\r\nA tuned Admiral: new body and wheels.\r\nAuthor: Wine author\r\n' >"$download/readme.txt"
(cd "$work/download" && zip -qr ../Admiral_Tuning_v1.2.zip "Admiral Tuning")
click 219 22
question=$(find_window 'Marvenko Studio' --onlyvisible) || fail "Import... asked nothing"
sleep 1
xdotool windowactivate --sync "$question" >/dev/null 2>&1 || true
xdotool key Return
dialog 'Import a mod: its archive' "$(winpath "$work/Admiral_Tuning_v1.2.zip")"
find_window 'Marvenko Studio - Admiral_Tuning_v1\.2\.zip \(imported, not saved\) \*' --onlyvisible >/dev/null ||
  fail "the import did not open as a mod not saved"
sleep 1.5
shot import
# The import's own folders under the user's temporary folder (wherever this Wine keeps it).
import_folders() { find "$WINEPREFIX/drive_c/users" -maxdepth 6 -type d -name 'marvenko-studio-*' 2>/dev/null; }
[ "$(import_folders | wc -l)" = 1 ] || fail "the import is not in one folder of its own: $(import_folders)"

# Save asks where: an empty folder (the Save dialog takes only a folder that is there), which gets
# the mod's files; the temporary folder goes.
imported="$work/imported"
mkdir -p "$imported"
click 304 22
dialog 'New mod: its manifest, mod.json, in an empty folder' "$(winpath "$imported/mod.json")"
i=0
while [ ! -f "$imported/mod.json" ] && [ $i -lt 20 ]; do sleep 0.5; i=$((i + 1)); done
[ -f "$imported/mod.json" ] && [ -f "$imported/files/admiral.dff" ] && [ -f "$imported/files/admiral.txd" ] ||
  fail "Save wrote no mod with its files into $imported: $(ls -R "$imported" 2>&1 | head -n 5)"
ls "$imported/pictures/"* >/dev/null 2>&1 || fail "the download's screenshot is not among the mod's pictures"
grep -q '"author": "Wine author"' "$imported/mod.json" || fail "the readme's author is not in the manifest"
cmp -s "$imported/files/admiral.dff" "$download/models/admiral.dff" || fail "the model file is not the download's"
[ -z "$(import_folders)" ] || fail "the import's temporary folder is still there after Save: $(import_folders)"

click 382 22
i=0
while [ -z "$(ls "$imported"/*.exe 2>/dev/null)" ] && [ $i -lt 60 ]; do sleep 0.5; i=$((i + 1)); done
imported_installer=$(ls "$imported"/*.exe 2>/dev/null | head -n 1)
[ -n "$imported_installer" ] || fail "Build wrote no installer for the imported mod"
sleep 1
"$native" build --stub "$stub" --manifest "$imported/mod.json" -o "$work/imported-by-tool.exe" >/dev/null ||
  fail "the tool does not build the imported mod's manifest"
cmp -s "$imported_installer" "$work/imported-by-tool.exe" || fail "the imported mod's installer differs from the tool's"

elapsed=$(echo "$built $started" | awk '{ printf "%.1f", $1 - $2 }')
echo "from the studio's start to the built installer: $elapsed s"
echo "Try on the game ($(du -m "$game/models/gta3.img" | cut -f1) MB archive), from the click to its copy gone: $(echo "$try_ended $try_started" | awk '{ printf "%.1f", $1 - $2 }') s"
kill "$app_pid" 2>/dev/null || true
echo "PASS [$label]: a new car mod made in the studio built the tool's bytes, installed and came out cleanly, and was tried on a copy of the game's files; four languages shown; a zip imported, saved and built to the tool's bytes"
