#!/bin/sh
# The uninstaller's hand-over to a copy of itself, under wine64, one scenario a run, each in a
# prefix of its own; the sample is installed into fake game folders with the installer's "/S":
#   foreign-home  G1's uninstaller with "/S /UNINSTALLER=<G3>\Marvenko\nothing.exe", the sample
#             installed into G1 and into G3: refused (not 0), G1 and G3 byte for byte as they were,
#             G3's installation still listed by `marvenko list`
#   copy-folder  the uninstaller's window hands over to a copy in %TEMP%\Marvenko-removal-<32
#             random hex digits>\, byte for byte the uninstaller, in a folder and as a file whose
#             DACL (show_acl.exe) grants no one but the system, the administrators and the user:
#             %TEMP% itself lets everyone read, the copy's folder does not. The next start deletes
#             the copies nothing runs (an old one named after a process number too) and leaves a
#             planted link to a folder and one to a file, with what they point at
#   as-administrator  a game file the removal changes cannot be written (chattr +i): the window
#             asks to go on as administrator; Yes starts the uninstaller from its Marvenko folder
#             again (Wine's "runas"), which hands over to a new copy, in a new folder, that goes on
#             at once (/CONTINUE, the game folder and its home on its command line) and asks again
# What Wine cannot show: it keeps no DACL of its own for a file (it reports one made from the Unix
# mode bits, so the ACEs the program set come back as the system and the file's owner) and lets
# every process of the Unix user write everywhere that user may, elevated or not. Its processes
# run elevated from the start. The "--write" line is printed for the record, not checked.
# usage: handover.sh SCENARIO STUB_EXE TOOL_EXE SOURCE_DIR SHOW_ACL_EXE
# Exits 77 (skipped) when Xvfb or xdotool is missing, or chattr cannot lock a file here.
set -eu
scenario=$1 stub=$2 tool=$3 src=$4 show_acl=$5
label=handover-$scenario shot_prefix="handover-$scenario-"
. "$(dirname "$0")/lib.sh"
require_programs Xvfb xdotool
make_workspace
locked=""
# A file locked by the scenario is let go before the work folder is deleted.
trap '[ -z "$locked" ] || chattr -i "$locked" 2>/dev/null || true; cleanup' EXIT
mkdir -p "$work/home"
export HOME="$work/home"
start_display 150

build_sample "$work/sample.exe"
game="$work/game"
make_game "$game"
# English stored: the window comes up with no language chooser before it.
"$wine" reg add 'HKCU\Marvenko' /v language2 /t REG_SZ /d 1 /f >/dev/null 2>&1

run() { status=0; "$wine" "$@" >/dev/null 2>&1 || status=$?; }
same() { diff -r "$1" "$2" >"$work/diff" 2>&1 || { head -n 20 "$work/diff"; fail "$3"; }; }
log_file() { find "$WINEPREFIX/drive_c/users" -maxdepth 4 -name Marvenko.log | head -n 1; }
install_into() { # game folder
  run "$work/sample.exe" /S "/D=$(winpath "$1")" /REPLACE=Infernus
  [ "$status" -eq 0 ] || { cat "$(log_file)" 2>/dev/null; fail "the sample was not installed into $1 (status $status)"; }
}
uninstaller="$game/Marvenko/Uninstall sample Infernus.exe"

if [ "$scenario" = foreign-home ]; then
  other="$work/other-game"
  cp -a "$game" "$other"
  install_into "$game"
  install_into "$other"
  cp -a "$game" "$work/game-before"
  cp -a "$other" "$work/other-before"
  "$wine" "$tool" list --game "$(winpath "$other")" >"$work/listed-before" 2>&1 || fail "the other game lists nothing"
  grep -q "installed	Uninstall sample Infernus.exe" "$work/listed-before" ||
    { cat "$work/listed-before"; fail "the other game does not list the sample"; }
  run "$uninstaller" /S "/UNINSTALLER=$(winpath "$other")\\Marvenko\\nothing.exe"
  [ "$status" -ne 0 ] || { tail -n 1 "$(log_file)"; fail "an uninstaller that named another game's file as its own ended with 0"; }
  same "$work/other-before" "$other" "an uninstaller that named another game's file as its own changed that game"
  same "$work/game-before" "$game" "a refused run changed the uninstaller's own game"
  "$wine" "$tool" list --game "$(winpath "$other")" >"$work/listed-after" 2>&1 || true
  cmp -s "$work/listed-before" "$work/listed-after" ||
    { diff "$work/listed-before" "$work/listed-after" | head -n 10; fail "the other game's installation is not listed as it was"; }
  echo "foreign-home: refused with $status; both games byte for byte, the other's installation still listed"
  exit 0
fi

# The temporary folder as the prefix's own shell names it, seen from here.
temp_dir() {
  t=$("$wine" cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r')
  d=$("$wine" winepath -u "$t" 2>/dev/null | tr -d '\r')
  [ -d "$d" ] || fail "the prefix's temporary folder \"$t\" is not there ($d)"
  echo "${d%/}"
}
# The hand-over folders in the temporary folder, by name.
copies() { find "$temp" -mindepth 1 -maxdepth 1 -name 'Marvenko-removal-*' -printf '%f\n' | sort; }
# Waits (60 s at most) until a hand-over folder other than those named exists; prints its name.
new_copy() { # names already there...
  i=0
  while [ $i -lt 120 ]; do
    for c in $(copies); do
      case " $* " in *" $c "*) ;; *) [ -f "$temp/$c/Uninstall sample Infernus.exe" ] && { echo "$c"; return 0; } ;; esac
    done
    sleep 0.5
    i=$((i + 1))
  done
  return 1
}
random_name() { echo "$1" | grep -Eq '^Marvenko-removal-[0-9a-f]{32}$'; }
# The DACL show_acl.exe prints grants the system, the administrators and the user at most.
private_acl() { # path
  line=$("$wine" "$show_acl" "$(winpath "$1")" 2>/dev/null | tr -d '\r')
  printf '%s\n' "$line"
  sddl=${line#*	}
  case "$sddl" in *D:*) ;; *) return 1 ;; esac
  aces=$(echo "${sddl#*D:}" | sed 's/^[A-Z]*//' | tr ')' '\n' | sed -n 's/^(//p')
  [ -n "$aces" ] || return 1
  echo "$aces" | while IFS= read -r ace; do
    trustee=${ace##*;}
    case "$trustee" in SY | BA | S-1-5-21-*) ;; *) echo "  grants $trustee"; exit 1 ;; esac
  done
}

if [ "$scenario" = copy-folder ]; then
  install_into "$game"
  temp=$(temp_dir)
  "$wine" "$uninstaller" >/dev/null 2>&1 &
  app_pid=""
  first=$(new_copy) || fail "no copy of the uninstaller in the temporary folder"
  find_window 'Marvenko mode installer' --onlyvisible >/dev/null || fail "the copy's window did not appear"
  shot window
  random_name "$first" || fail "the copy's folder \"$first\" is not named with 32 random hex digits"
  cmp -s "$uninstaller" "$temp/$first/Uninstall sample Infernus.exe" || fail "the copy is not the uninstaller byte for byte"
  echo "temp folder:"
  private_acl "$temp" >"$work/temp-acl" && { cat "$work/temp-acl"; fail "the temporary folder's DACL lets no one else in: the check below would prove nothing"; }
  cat "$work/temp-acl"
  for p in "$temp/$first" "$temp/$first/Uninstall sample Infernus.exe"; do
    private_acl "$p" || fail "the DACL of $p grants someone else"
    mode=$(stat -c %A "$p")
    case "$mode" in *---) ;; *) fail "$p is open to other Unix users ($mode)" ;; esac
  done
  printf "another process writing into the copy's folder: %s\n" \
    "$("$wine" "$show_acl" --write "$(winpath "$temp/$first")" 2>/dev/null | tr -d '\r')"

  # The next start: the copy above stopped (as though its removal had ended), an old copy named
  # after a process number, and links planted among the copies.
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  mkdir -p "$temp/Marvenko-removal-1234" "$work/victim" "$temp/Marvenko-removal-links"
  echo old >"$temp/Marvenko-removal-1234/Uninstall old.exe"
  echo kept >"$work/victim/kept.txt"
  echo kept too >"$work/victim-file.txt"
  ln -s "$work/victim" "$temp/Marvenko-removal-planted"
  ln -s "$work/victim-file.txt" "$temp/Marvenko-removal-links/linked.exe"
  "$wine" "$uninstaller" >/dev/null 2>&1 &
  second=$(new_copy "$first" Marvenko-removal-1234 Marvenko-removal-links Marvenko-removal-planted) ||
    fail "the second start made no new copy"
  find_window 'Marvenko mode installer' --onlyvisible >/dev/null || fail "the second copy's window did not appear"
  random_name "$second" || fail "the second copy's folder \"$second\" is not named with 32 random hex digits"
  [ ! -e "$temp/$first" ] || fail "the first copy, no longer running, was not deleted"
  [ ! -e "$temp/Marvenko-removal-1234" ] || fail "the old copy was not deleted"
  [ -f "$work/victim/kept.txt" ] || fail "a file behind a planted link to a folder was deleted"
  [ -f "$work/victim-file.txt" ] || fail "a file a planted link pointed at was deleted"
  [ -L "$temp/Marvenko-removal-planted" ] || fail "the planted link to a folder is gone"
  "$wineserver" -k 2>/dev/null || true
  echo "copy-folder: $first, then $second; no one else in the DACLs; old copies deleted, planted links and their targets left"
  exit 0
fi

if [ "$scenario" = as-administrator ]; then
  install_into "$game"
  temp=$(temp_dir)
  cp -a "$game" "$work/game-before"
  locked="$game/data/handling.cfg"
  chattr +i "$locked" 2>/dev/null || { locked=""; skip "chattr +i cannot lock a file here (it takes root and ext2/3/4 or alike)"; }
  if (echo x >>"$locked") 2>/dev/null; then skip "a locked file can still be written here"; fi
  "$wine" "$uninstaller" /CONTINUE /LANG=en >/dev/null 2>&1 &
  app_pid=""
  first=$(new_copy) || fail "no copy of the uninstaller in the temporary folder"
  box=$(find_window Marvenko --onlyvisible) || fail "the copy did not ask to go on as administrator"
  sleep 1
  shot asked
  xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
  xdotool key --window "$box" Return  # Yes
  second=$(new_copy "$first") ||
    fail "no new copy after Yes: the program started as administrator was not the uninstaller in its Marvenko folder"
  random_name "$second" || fail "the new copy's folder \"$second\" is not named with 32 random hex digits"
  private_acl "$temp/$second" || fail "the DACL of the administrator's copy folder grants someone else"
  i=0
  while [ $i -lt 60 ]; do
    line=$(ps -eo pid,args | grep -F "$second" | grep -v grep | head -n 1) || true
    [ -n "$line" ] && break
    sleep 0.5
    i=$((i + 1))
  done
  [ -n "$line" ] || fail "no process runs the new copy"
  printf "the administrator's copy: %s\n" "$line"
  case "$line" in *"/CONTINUE"*) ;; *) fail "the new copy does not go on at once" ;; esac
  case "$line" in *"/D=$(winpath "$game") "*) ;; *) fail "the new copy was not given the game folder" ;; esac
  case "$line" in *"/UNINSTALLER=$(winpath "$uninstaller")"*) ;; *) fail "the new copy does not name its home" ;; esac
  # The game folder came through whole: the copy's removal meets the locked file and asks again.
  copy_pid=$(printf '%s\n' "$line" | awk '{print $1}')
  i=0 again=""
  while [ $i -lt 120 ] && [ -z "$again" ]; do
    for id in $(xdotool search --onlyvisible --name '^Marvenko$' 2>/dev/null); do
      [ "$(xdotool getwindowpid "$id" 2>/dev/null)" = "$copy_pid" ] && again=$id
    done
    sleep 0.5
    i=$((i + 1))
  done
  [ -n "$again" ] || fail "the administrator's copy did not ask again"
  sleep 1
  shot asked-again
  "$wineserver" -k 2>/dev/null || true
  chattr -i "$locked"
  locked=""
  same "$work/game-before" "$game" "a removal that met a locked file changed the game"
  echo "as-administrator: Yes started the uninstaller from its Marvenko folder, which handed over to $second with /CONTINUE"
  exit 0
fi
fail "unknown scenario $scenario"
