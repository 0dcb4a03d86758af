#!/bin/sh
# The installer's command line under wine64, one scenario a run, each in a prefix of its own:
#   silent    "/S /D=<game> /REPLACE=Infernus" installs with no window and ends with 0, leaving the
#             game folder byte for byte as `marvenko install` leaves a copy of it; the uninstaller
#             with "/S" alone finds its game folder and removes, as `marvenko uninstall` does; a
#             folder without the game and a model of another kind end with 2 and change nothing;
#             every run has its line in %TEMP%\Marvenko.log
#   continue  "/CONTINUE /LANG=en /REPLACE=Infernus /D=<game>", as the program starts itself when
#             it goes on as administrator: the window comes up and installs at once, into that
#             folder, for that model
#   game-running  a stand-in for the running game holds models\gta3.img open (read access,
#             sharing reading only): "/S" waits, then ends with 2, changes nothing and says in its
#             log line that the game or another program uses the file; held for two seconds only,
#             the same run waits for it and installs
#   virtual-store  the game under "C:\Program Files (x86)" and, as Windows leaves one for a game
#             that wrote there without administrator rights, a copy of its data\handling.cfg in the
#             prefix user's "AppData\Local\VirtualStore\Program Files (x86)\..." (Wine keeps no
#             store of its own): "/S" ends with 2, names the copy in its log line and changes
#             nothing, as the tool does with 2; `marvenko check --game` lists the copy; with
#             "/VIRTUALSTORE=use" the copy gets the mod's handling line and the game's own file
#             stays; the uninstaller's "/S" refuses the same way, and with the switch puts the copy
#             back byte for byte
#   stacked   two mods on the same vehicle of one game (the sample and a second one with models of
#             its own), and the sample in a second game copy, stored last: the first game's
#             uninstaller of the sample, started with its window ("/CONTINUE /LANG=en", no folder),
#             runs from a copy in the temporary folder, removes from its own game only and is
#             deleted; the second mod stays what the game shows; its own "/S" uninstaller then
#             leaves the original game, as the game reads it; the second copy keeps the sample
# usage: unattended.sh SCENARIO STUB_EXE TOOL_EXE SOURCE_DIR [HOLD_FILE_EXE]
# Exits 77 (skipped) when Xvfb or xdotool is missing.
set -eu
scenario=$1 stub=$2 tool=$3 src=$4 holder=${5:-}
label=$scenario shot_prefix="cmdline-$scenario-"
. "$(dirname "$0")/lib.sh"
require_programs Xvfb xdotool
make_workspace
mkdir -p "$work/home"
export HOME="$work/home"
start_display 130

build_sample "$work/sample.exe"
game="$work/game"
make_game "$game"
cp -a "$game" "$work/pristine"

# Runs a program under wine and sets status to its exit status.
run() { status=0; "$wine" "$@" >/dev/null 2>&1 || status=$?; }
same() { diff -r "$1" "$2" >"$work/diff" 2>&1 || { cat "$work/diff"; fail "$3"; }; }
log_file() { find "$WINEPREFIX/drive_c/users" -maxdepth 4 -name Marvenko.log | head -n 1; }

if [ "$scenario" = silent ]; then
  # What the tool does to a copy is what the silent runs must do to the game.
  cp -a "$work/pristine" "$work/by-tool"
  run "$tool" install "$(winpath "$work/sample.exe")" --game "$(winpath "$work/by-tool")" --replace Infernus
  [ "$status" -eq 0 ] || fail "the tool could not install (status $status)"
  # The tool names its uninstaller after the installer's folder entry as the installer does.
  run "$work/sample.exe" /S "/D=$(winpath "$game")" /REPLACE=Infernus
  [ "$status" -eq 0 ] || { cat "$(log_file)" 2>/dev/null; fail "the silent installation ended with $status, not 0"; }
  same "$work/by-tool" "$game" "the silent installation left other bytes than the tool's"
  uninstaller="$game/Marvenko/Uninstall sample Infernus.exe"
  [ -f "$uninstaller" ] || fail "no uninstaller was written"

  # Refused, nothing changed.
  cp -a "$game" "$work/installed"
  run "$work/sample.exe" /S "/D=$(winpath "$work/nothing")"
  [ "$status" -eq 2 ] || fail "a folder without the game ended with $status, not 2"
  run "$work/sample.exe" /S /REPLACE=Katana "/D=$(winpath "$game")"
  [ "$status" -eq 2 ] || fail "a model of another kind ended with $status, not 2"
  run "$work/sample.exe" /S /BOGUS
  [ "$status" -eq 2 ] || fail "an unknown argument ended with $status, not 2"
  same "$work/installed" "$game" "a refused run changed the game folder"

  # The removal, with nothing but /S.
  run "$tool" uninstall "$(winpath "$work/by-tool/Marvenko/Uninstall sample Infernus.exe")" --game "$(winpath "$work/by-tool")"
  [ "$status" -eq 0 ] || fail "the tool could not uninstall (status $status)"
  run "$uninstaller" /S
  [ "$status" -eq 0 ] || { cat "$(log_file)" 2>/dev/null; fail "the silent removal ended with $status, not 0"; }
  # Running, it could not delete itself: it stays, used up, for the next run there to delete.
  if [ -f "$uninstaller" ]; then
    run "$uninstaller" /S
    [ "$status" -eq 2 ] || fail "the used uninstaller ran again (status $status, not 2)"
    rm -f "$uninstaller"
  fi
  same "$work/by-tool" "$game" "the silent removal left other bytes than the tool's"

  log=$(log_file)
  [ -n "$log" ] || fail "no Marvenko.log in the temporary folder"
  grep -q "	0	installed into .* for Infernus" "$log" || { cat "$log"; fail "the log has no line for the installation"; }
  grep -q "Uninstall sample Infernus.exe	0	removed from" "$log" || { cat "$log"; fail "the log has no line for the removal"; }
  [ "$(grep -c '	2	refused' "$log")" -ge 3 ] || { cat "$log"; fail "the log does not have the three refusals"; }
  echo "silent: installed, refused three times, removed; the game folder as the tool leaves it"
  exit 0
fi

if [ "$scenario" = game-running ]; then
  [ -n "$holder" ] && [ -f "$holder" ] || fail "no program to hold the archive"
  # hold MILLISECONDS: the stand-in opens the archive and holds it; returns once it is open.
  hold() {
    rm -f "$work/ready"
    "$wine" "$holder" "$(winpath "$game/models/gta3.img")" "$1" "$(winpath "$work/ready")" >/dev/null 2>&1 &
    holder_pid=$!
    i=0
    while [ ! -f "$work/ready" ] && [ $i -lt 120 ]; do sleep 0.25; i=$((i + 1)); done
    [ -f "$work/ready" ] || fail "the stand-in for the game could not open the archive"
  }
  hold 600000
  run "$work/sample.exe" /S "/D=$(winpath "$game")" /REPLACE=Infernus /LANG=en
  kill "$holder_pid" 2>/dev/null || true
  wait "$holder_pid" 2>/dev/null || true
  [ "$status" -eq 2 ] || { cat "$(log_file)" 2>/dev/null; fail "a run while the game holds its archive ended with $status, not 2"; }
  same "$work/pristine" "$game" "a run refused because the game holds its archive changed the game folder"
  log=$(log_file)
  grep -q "	2	refused, nothing changed: .*The game or another program is using a file.*gta3.img" "$log" ||
    { cat "$log"; fail "the log line does not say that the archive is in use"; }
  hold 2000
  run "$work/sample.exe" /S "/D=$(winpath "$game")" /REPLACE=Infernus /LANG=en
  wait "$holder_pid" 2>/dev/null || true
  [ "$status" -eq 0 ] || { cat "$(log_file)" 2>/dev/null; fail "a run while the archive was held for two seconds ended with $status, not 0"; }
  [ -f "$game/Marvenko/Uninstall sample Infernus.exe" ] || fail "nothing was installed after the archive was let go"
  echo "game-running: held, refused with 2 and nothing changed; held two seconds, waited and installed"
  exit 0
fi

if [ "$scenario" = stacked ]; then
  # The second mod: the sample's manifest with models and a name of its own.
  cp -a "$src/examples/sample-mod" "$work/second-mod"
  sed -i 's/"mod_name": "Sample Admiral 1985"/"mod_name": "Second Admiral"/' "$work/second-mod/mod.json"
  for m in admiral.dff admiral.txd; do
    "$wine" "$tool" fake-model "$(winpath "$work/second-mod/files/$m")" --size 6000 --label "second $m" >/dev/null ||
      fail "no model $m"
  done
  "$wine" "$tool" build --stub "$(winpath "$stub")" --manifest "$(winpath "$work/second-mod/mod.json")" \
    -o "$(winpath "$work/second.exe")" >/dev/null || fail "the second installer could not be built"
  other="$work/other-game"
  cp -a "$work/pristine" "$other"
  # What the game reads with the second mod alone, made by the tool on a copy.
  cp -a "$work/pristine" "$work/second-only"
  run "$tool" install "$(winpath "$work/second.exe")" --game "$(winpath "$work/second-only")" --replace Infernus
  [ "$status" -eq 0 ] || fail "the tool could not install the second mod (status $status)"

  run "$work/sample.exe" /S "/D=$(winpath "$game")" /REPLACE=Infernus
  [ "$status" -eq 0 ] || fail "the sample was not installed (status $status)"
  run "$work/second.exe" /S "/D=$(winpath "$game")" /REPLACE=Infernus
  [ "$status" -eq 0 ] || fail "the second mod was not installed (status $status)"
  run "$work/sample.exe" /S "/D=$(winpath "$other")" /REPLACE=Infernus
  [ "$status" -eq 0 ] || fail "the sample was not installed into the other copy (status $status)"
  cp -a "$other" "$work/other-installed"

  uninstaller="$game/Marvenko/Uninstall sample Infernus.exe"
  "$wine" "$uninstaller" /CONTINUE /LANG=en >/dev/null 2>&1 &
  i=0
  while [ -f "$uninstaller" ] && [ $i -lt 120 ]; do sleep 0.5; i=$((i + 1)); done
  sleep 1
  shot removed
  find "$WINEPREFIX/drive_c/users" -maxdepth 5 -name 'Marvenko-removal-*' | grep -q . ||
    fail "no copy of the uninstaller ran from the temporary folder"
  [ ! -f "$uninstaller" ] || fail "the uninstaller is still there after its removal"
  "$wineserver" -k 2>/dev/null || true
  same "$work/other-installed" "$other" "the removal changed the other game copy, the folder stored last"
  for f in data/handling.cfg data/carcols.dat data/vehicles.ide data/carmods.dat; do
    cmp -s "$work/second-only/$f" "$game/$f" || fail "$f is not the second mod's after the first one's removal"
  done
  for e in infernus.dff infernus.txd; do
    "$wine" "$tool" img get "$(winpath "$game/models/gta3.img")" "$e" "$(winpath "$work/got-$e")" >/dev/null 2>&1 &&
      "$wine" "$tool" img get "$(winpath "$work/second-only/models/gta3.img")" "$e" "$(winpath "$work/want-$e")" >/dev/null 2>&1 &&
      cmp -s "$work/got-$e" "$work/want-$e" || fail "$e is not the second mod's after the first one's removal"
  done

  run "$game/Marvenko/Uninstall second Infernus.exe" /S
  [ "$status" -eq 0 ] || { cat "$(log_file)" 2>/dev/null; fail "the second mod's removal ended with $status"; }
  rm -rf "$game/Marvenko" "$work/pristine/Marvenko"
  same "$work/pristine" "$game" "after both removals the game is not the original one"
  echo "stacked: the first mod's window removal ran from a copy, touched its own game only and deleted its uninstaller; then the original game"
  exit 0
fi
if [ "$scenario" = continue ]; then
  "$wine" "$work/sample.exe" /CONTINUE /LANG=en /REPLACE=Infernus "/D=$(winpath "$game")" >/dev/null 2>&1 &
  app_pid=$!
  find_window 'Marvenko mode installer' --onlyvisible >/dev/null || fail "the window did not appear"
  i=0
  while [ ! -f "$game/Marvenko/Uninstall sample Infernus.exe" ] && [ $i -lt 60 ]; do sleep 0.5; i=$((i + 1)); done
  sleep 2
  shot installed
  [ -f "$game/Marvenko/Uninstall sample Infernus.exe" ] || fail "nothing was installed for Infernus"
  "$wine" "$tool" img get "$(winpath "$game/models/gta3.img")" infernus.dff "$(winpath "$work/got.dff")" >/dev/null 2>&1 ||
    fail "the archive has no infernus.dff"
  cmp -s "$work/got.dff" "$src/examples/sample-mod/files/admiral.dff" ||
    [ "$(head -c "$(wc -c <"$src/examples/sample-mod/files/admiral.dff")" "$work/got.dff" | cmp - "$src/examples/sample-mod/files/admiral.dff" >/dev/null 2>&1; echo $?)" = 0 ] ||
    fail "infernus.dff is not the mod's model"
  echo "continue: the window installed at once into the folder for Infernus"
  exit 0
fi
if [ "$scenario" = virtual-store ]; then
  make_prefix || fail "no Wine prefix"
  # Where Windows would put things, as the prefix's own shell names them.
  local_win=$("$wine" cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
  case "$local_win" in [A-Za-z]:\\*) ;; *) fail "the prefix names no LocalAppData (\"$local_win\")" ;; esac
  local_dir=$("$wine" winepath -u "$local_win" 2>/dev/null | tr -d '\r')
  [ -d "$local_dir" ] || fail "LocalAppData \"$local_win\" is not in the prefix ($local_dir)"
  rel="Program Files (x86)/Rockstar Games/GTA San Andreas"
  pgame="$WINEPREFIX/drive_c/$rel"
  pgame_win='C:\Program Files (x86)\Rockstar Games\GTA San Andreas'
  mkdir -p "$(dirname "$pgame")"
  cp -a "$work/pristine" "$pgame"
  copy="$local_dir/VirtualStore/$rel/data/handling.cfg"
  mkdir -p "$(dirname "$copy")"
  { printf '; written by the game without administrator rights\r\n'; cat "$pgame/data/handling.cfg"; } >"$copy"
  cp -a "$pgame" "$work/game-before"
  cp "$copy" "$work/copy-before"
  copy_win="$local_win\\VirtualStore\\Program Files (x86)\\Rockstar Games\\GTA San Andreas\\data\\handling.cfg"

  run "$work/sample.exe" /S "/D=$pgame_win" /REPLACE=Infernus /LANG=en
  [ "$status" -eq 2 ] || { cat "$(log_file)" 2>/dev/null; fail "a run meeting the store's copy ended with $status, not 2"; }
  same "$work/game-before" "$pgame" "a run refused for the store's copy changed the game folder"
  cmp -s "$work/copy-before" "$copy" || fail "a refused run changed the store's copy"
  log=$(log_file)
  grep -qF "	2	refused, nothing changed: " "$log" || { cat "$log"; fail "the log has no refusal"; }
  grep -qF "$copy_win (/VIRTUALSTORE=use" "$log" || { cat "$log"; fail "the log line does not name the copy $copy_win"; }

  # The tool refuses the same way, and its check names the copy.
  run "$tool" install "$(winpath "$work/sample.exe")" --game "$pgame_win" --replace Infernus
  [ "$status" -eq 2 ] || fail "the tool's installation meeting the store's copy ended with $status, not 2"
  same "$work/game-before" "$pgame" "the tool's refused run changed the game folder"
  "$wine" "$tool" check "$(winpath "$src/examples/sample-mod/mod.json")" --game "$pgame_win" --replace Infernus \
    >"$work/check.txt" 2>&1 || true
  grep -qF "VirtualStore: the game reads $copy_win in place of" "$work/check.txt" ||
    { cat "$work/check.txt"; fail "check --game does not list the store's copy"; }

  run "$work/sample.exe" /S "/D=$pgame_win" /REPLACE=Infernus /VIRTUALSTORE=use
  [ "$status" -eq 0 ] || { cat "$(log_file)" 2>/dev/null; fail "the run told to use the store's copies ended with $status, not 0"; }
  cmp -s "$work/game-before/data/handling.cfg" "$pgame/data/handling.cfg" || fail "the game's own handling.cfg changed"
  grep -q "^; written by the game" "$copy" || fail "the store's copy lost its own first line"
  grep -q "^INFERNUS[[:space:]]*1550.0" "$copy" || { grep INFERNUS "$copy"; fail "the store's copy has no mod line for the Infernus"; }
  [ -f "$pgame/Marvenko/Uninstall sample Infernus.exe" ] || fail "no uninstaller was written"
  "$wine" "$tool" img get "$(winpath "$pgame/models/gta3.img")" infernus.dff "$(winpath "$work/got.dff")" >/dev/null 2>&1 ||
    fail "the game's archive has no infernus.dff"
  cmp -s "$work/got.dff" "$src/examples/sample-mod/files/admiral.dff" ||
    [ "$(head -c "$(wc -c <"$src/examples/sample-mod/files/admiral.dff")" "$work/got.dff" | cmp - "$src/examples/sample-mod/files/admiral.dff" >/dev/null 2>&1; echo $?)" = 0 ] ||
    fail "the game's archive (which has no copy) did not get the mod's model"

  uninstaller="$pgame/Marvenko/Uninstall sample Infernus.exe"
  cp -a "$pgame" "$work/game-installed"
  cp "$copy" "$work/copy-installed"
  run "$uninstaller" /S
  [ "$status" -eq 2 ] || { cat "$(log_file)" 2>/dev/null; fail "the removal meeting the store's copy ended with $status, not 2"; }
  same "$work/game-installed" "$pgame" "a refused removal changed the game folder"
  cmp -s "$work/copy-installed" "$copy" || fail "a refused removal changed the store's copy"
  run "$uninstaller" /S /VIRTUALSTORE=use
  [ "$status" -eq 0 ] || { cat "$(log_file)" 2>/dev/null; fail "the removal told to use the store's copies ended with $status, not 0"; }
  cmp -s "$work/copy-before" "$copy" || fail "the removal did not put the store's copy back byte for byte"
  rm -f "$pgame/Marvenko/Uninstall sample Infernus.exe"
  rmdir "$pgame/Marvenko" 2>/dev/null || true
  # The archive comes back entry for entry; its other files byte for byte.
  for f in "$work/game-before"/data/*; do
    cmp -s "$f" "$pgame/data/$(basename "$f")" || fail "data/$(basename "$f") did not come back"
  done
  [ "$(grep -c '	2	refused' "$log")" -eq 2 ] || { cat "$log"; fail "the log does not have the two refusals"; }
  echo "virtual-store: refused with 2 naming the copy (installer, tool, uninstaller), listed by check; with the switch the copy took the line and came back byte for byte"
  exit 0
fi
fail "unknown scenario $scenario"
