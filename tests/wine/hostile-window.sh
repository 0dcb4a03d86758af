#!/bin/sh
# Every hostile installer of `marvenko hostile` run through the real window under wine64 and Xvfb,
# as a player runs it, in a prefix whose language and game folder ("C:\Games\San Andreas", a fake
# game) are stored beforehand:
#   refused at start-up  (a package that cannot be read): a message box captioned "Marvenko" and no
#                        main window; Return dismisses it and the program ends with 0
#   refused on Install   (a readable package that must not be carried out): the main window; Install
#                        brings a message box; Return dismisses it, the exit button fades the window
#                        out and the program ends with 1
#   installs             (the legal cases): Install puts the entry into the game's archive; the
#                        uninstaller it wrote, run through its own window, takes it out again
# For every case: the message says what cases.txt expects; nothing crashes (no status other than
# the expected one, no crash report, no window left behind) and nothing hangs; and, for a refusal,
# the prefix is unchanged: the game folder, all of drive_c (user folders, Temp, Start Menu) and the
# home folder the prefix links Desktop and Documents into.
# Most of a case is waiting (Wine gives a message box two seconds to be confirmed hidden by a window
# manager there is none of), so the table is shared out between two workers, each with a prefix,
# a display and a game folder of its own, running its cases one after another.
# usage: hostile-window.sh STUB_EXE NATIVE_TOOL [SCREENSHOT_DIR]   (NATIVE_TOOL: the native marvenko)
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick's import is missing, or the native tool is.
set -u
stub=$1 tool=$2 shots=${3:-${MARVENKO_SCREENSHOTS:-}}
label=hostile-window shot_prefix=hostile-
. "$(dirname "$0")/lib.sh"
require_programs Xvfb xdotool import sha256sum
[ -x "$tool" ] || skip "no native marvenko tool at $tool to write the hostile installers"
workers=2
started=$(date +%s)
make_workspace
top=$work
"$tool" hostile "$top/installers" --stub "$stub" >/dev/null || fail "the hostile installers could not be written"

# A worker's own prefix, display and game folder.
set_up_worker() { # index
  label="hostile-window $1"
  make_workspace
  mkdir -p "$work/home/Desktop" "$work/home/Documents"
  export HOME="$work/home" XDG_DESKTOP_DIR="$work/home/Desktop" XDG_DOCUMENTS_DIR="$work/home/Documents"
  start_display $((90 + 10 * $1))
  make_prefix || fail "the prefix could not be made"
  game="$WINEPREFIX/drive_c/Games/San Andreas"
  "$tool" fake-game "$game" >/dev/null || fail "no fake game folder"
  cp -a "$game" "$work/game-pristine"
  "$wine" reg add 'HKCU\Marvenko' /v language2 /t REG_SZ /d 1 /f >/dev/null 2>&1
  "$wine" reg add 'HKCU\Marvenko' /v GTASAInstallPath /t REG_SZ /d 'C:\Games\San Andreas' /f >/dev/null 2>&1
  # Wine's own start-up settles before the first look at the prefix; then one server stays up for
  # the worker's whole run, so that every case starts in a prefix that is already running.
  "$wineserver" -w
  "$wineserver" -p
  temp=$(find "$WINEPREFIX/drive_c/users" -maxdepth 2 -type d -name Temp | head -n 1)
  [ -n "$temp" ] || fail "the prefix has no Temp folder"
}

# What a case may not change: every folder, link and file under drive_c and the home folder, the
# game folder among them. Nothing of Wine's own in drive_c changes from one run to the next; the
# registry files beside drive_c (system.reg, user.reg, userdef.reg) are left out, since wineserver
# rewrites them on every run, time stamps and all. A file's status-change time moves with every
# write, and no program can set it back, so an unchanged list is an unchanged content; the content
# itself is hashed at the start and the end of the refused cases as well.
state() {
  find "$WINEPREFIX/drive_c" "$HOME" \( -type d -printf 'd %m %p\n' \) -o \( -type l -printf 'l %p -> %l\n' \) \
    -o \( -type f -printf 'f %m %s %T@ %C@ %p\n' \) | LC_ALL=C sort
}
contents() { find "$WINEPREFIX/drive_c" "$HOME" -type f -exec sha256sum {} + | LC_ALL=C sort -k 2; }
# The preview pictures are unpacked into Temp as "<index>.<extension>" when the window is made, for
# every package that can be read, and stay there by design; they are the only files a refused
# case may leave, and are taken away again before the next one.
drop_pictures() { find "$temp" -maxdepth 1 -type f -regex '.*/[0-9]+\.[A-Za-z0-9]+' -delete; }

visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
# Waits, in steps of a tenth of a second and up to the limit, until the command succeeds.
await() { # tenths command...
  n=$1
  shift
  while [ "$n" -gt 0 ]; do
    "$@" && return 0
    sleep 0.1
    n=$((n - 1))
  done
  return 1
}
box_up() { box=$(visible Marvenko); [ -n "$box" ]; }
box_gone() { [ -z "$(visible Marvenko)" ]; }
window_up() { win=$(visible 'Marvenko mode installer'); [ -n "$win" ]; }
window_gone() { ! window_up; }
started_or_refused() { box_up || window_up || ! kill -0 "$app_pid" 2>/dev/null; }
press() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; }

# The installer runs with the traces of its message boxes and its text output: every line the
# message box draws is traced whole, so its text can be read back (the box's own trace cuts the
# text short).
# Each run gets a trace file of its own: a helper process it started may go on writing to it.
runs=0
run() { # exe
  runs=$((runs + 1))
  trace="$work/trace-$runs"
  WINEDEBUG=+msgbox,+font "$wine" "$1" >/dev/null 2>"$trace" &
  app_pid=$!
}
# The text of the last message box: the lines drawn after it was made, in order; a line ends
# where the box wrapped it, at a blank, so joined they give the text without its line breaks.
# The button's "OK" is no part of it.
box_text() {
  sed -n '/trace:msgbox:MSGBOX_OnInit/,$ s/.*ExtTextOutW 0x[0-9a-f]*, .*L"\(.*\)", [0-9]*, (nil))$/\1/p' "$trace" |
    grep -v -x OK | sed 's/\\"/"/g; s/\\\\/\\/g' | tr -d '\n'
}
# The box has drawn its text (or this Wine traces no message box): it may be dismissed now, and
# not before, or its text would never be drawn.
box_drawn() { ! grep -q 'trace:msgbox:MSGBOX_OnInit' "$trace" || [ -n "$(box_text)" ]; }
dismiss() { # the box's id
  await 50 box_drawn
  xdotool key --window "$1" Return 2>/dev/null
}
unreadable=0
check_text() { # case expected
  grep -q 'trace:msgbox:MSGBOX_OnInit' "$trace" || { unreadable=$((unreadable + 1)); return 0; }
  text=$(box_text)
  case "$text" in
    *"$2"*) ;;
    *) bad "$1: the message does not say \"$2\": $text" ;;
  esac
}
# A crash shows as wine's report of an unhandled exception (and the exception code as the exit
# status) or a crash dialog left on the screen.
check_crash() { # case
  if grep -a -q -i 'unhandled exception\|unhandled page fault\|winedbg' "$trace"; then
    bad "$1: it crashed: $(grep -a -i -m 1 'unhandled' "$trace")"
  fi
  left=$(xdotool search --onlyvisible --name . 2>/dev/null | while read -r id; do xdotool getwindowname "$id"; done)
  [ -z "$left" ] || bad "$1: windows left on the screen: $(echo "$left" | tr '\n' ' ')"
}
# Ends whatever a failed case left running, so that the next one starts clean.
stop_all() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  app_pid=""
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  "$wineserver" -p
}

trace="" failed=0 failures="" at_start=0 on_install=0 installed=0
bad() {
  printf "FAIL [%s] %s\n" "$label" "$*"
  failed=$((failed + 1))
  case " $failures " in *" $case "*) ;; *) failures="$failures $case" ;; esac
}

refused_case() { # name expected
  case=$1 failed_before=$failed
  before=$(state)
  run "$top/installers/$1.exe"
  await 200 started_or_refused
  if box_up && ! window_up; then
    at_start=$((at_start + 1))
    dismiss "$box"
    await_exit 30
    [ "$status" = 0 ] || bad "$1: exit status $status after the start-up message, expected 0"
  elif window_up; then
    on_install=$((on_install + 1))
    eval "$(xdotool getwindowgeometry --shell "$win")"
    press 168 544
    if await 200 box_up; then
      dismiss "$box"
      await 100 box_gone || bad "$1: the message box stayed after Return"
    else
      bad "$1: no message box after Install"
      shot "$1"
    fi
    press 748 28
    await_exit 30
    [ "$status" = 1 ] || bad "$1: exit status $status after the exit button, expected 1"
  else
    await_exit 5
    bad "$1: neither a message nor the window (exit status $status)"
  fi
  # Before it reads anything, the window says in its own words that a package is missing.
  [ "$2" = "no package" ] && set -- "$1" "carries no mod"
  check_text "$1" "$2"
  check_crash "$1"
  [ "$failed" = "$failed_before" ] || stop_all
  drop_pictures
  after=$(state)
  if [ "$after" != "$before" ]; then
    printf '%s\n' "$before" >"$work/before"
    printf '%s\n' "$after" >"$work/after"
    bad "$1: the prefix changed: $(diff "$work/before" "$work/after" | grep '^[<>]' | head -n 6)"
    rm -rf "$game"
    cp -a "$work/game-pristine" "$game"
  fi
  rm -f "$trace"
}

entry_in() { "$tool" img list "$game/models/gta3.img" 2>/dev/null | cut -f1 | grep -qxF -- "$1"; }
entry_gone() { ! entry_in "$1"; }
installed_with() { entry_in "$1" && [ -n "$(find "$game/Marvenko" -name '*.exe' 2>/dev/null)" ]; }
# Where a legal installation may write: the game folder and the Start Menu's shortcut to its
# uninstaller.
outside_game() { grep -vF -e "$game" -e 'Start Menu/Programs/Marvenko'; }

legal_case() { # name entry
  case=$1
  installed=$((installed + 1))
  before=$(state)
  run "$top/installers/$1.exe"
  await 200 started_or_refused
  window_up || { bad "$1: the main window did not appear"; stop_all; return; }
  eval "$(xdotool getwindowgeometry --shell "$win")"
  press 168 544
  await 200 installed_with "$2" || bad "$1: entry $2 is not in the archive, or no uninstaller was written"
  sleep 1
  ! box_up || { bad "$1: a message box on Install"; shot "$1"; }
  press 748 28
  await_exit 30
  [ "$status" = 1 ] || bad "$1: exit status $status after the exit button, expected 1"
  check_crash "$1"
  [ "$(state | outside_game)" = "$(printf '%s\n' "$before" | outside_game)" ] ||
    bad "$1: the installation wrote outside the game folder"
  uninstaller=$(find "$game/Marvenko" -name '*.exe' 2>/dev/null | head -n 1)
  [ -n "$uninstaller" ] || { bad "$1: no uninstaller in the game folder"; return; }
  run "$uninstaller"
  await 200 window_up || { bad "$1: the uninstaller's window did not appear"; stop_all; return; }
  eval "$(xdotool getwindowgeometry --shell "$win")"
  press 168 544
  await 200 entry_gone "$2" || bad "$1: entry $2 outlived its uninstaller"
  sleep 1
  ! box_up || { bad "$1: a message box on removal"; shot "$1"; }
  press 748 28
  # The uninstaller handed over to a copy of itself (so that its removal can delete it) and ended
  # with 0 at once; the copy's window goes with its exit button.
  await_exit 30
  [ "$status" = 0 ] || bad "$1: exit status $status of the uninstaller that handed over to its copy, expected 0"
  await 100 window_gone || bad "$1: the uninstaller's window stayed after its exit button"
  check_crash "$1"
  rm -rf "$game"
  cp -a "$work/game-pristine" "$game"
}

# Worker i of n takes every n-th case from the i-th on, the refused ones first; its counts go to
# a file for the summary. The cases are read on a descriptor of their own, out of reach of the
# programs a case runs.
worker() { # index
  set_up_worker "$1"
  awk -v i="$1" -v n="$workers" 'NR % n == i' "$top/installers/cases.txt" >"$work/cases"
  tab=$(printf '\t')
  before_all=$(contents)
  while IFS="$tab" read -r name outcome expect <&3; do
    [ "$outcome" = refused ] && refused_case "$name" "$expect"
  done 3<"$work/cases"
  [ "$(contents)" = "$before_all" ] || { case="(all)"; bad "the content of the prefix changed over the refused cases"; }
  while IFS="$tab" read -r name outcome expect <&3; do
    [ "$outcome" = installs ] && legal_case "$name" "$expect"
  done 3<"$work/cases"
  echo "$at_start $on_install $installed $failed $unreadable$failures" >"$top/result-$1"
}

pids=""
i=0
while [ $i -lt $workers ]; do
  ( worker $i ) &
  pids="$pids $!"
  i=$((i + 1))
done
# A stopped run takes its workers down with it.
trap 'kill $pids 2>/dev/null; cleanup' EXIT
for p in $pids; do wait "$p"; done
trap cleanup EXIT

at_start=0 on_install=0 installed=0 failed=0 unreadable=0 failures=""
i=0
while [ $i -lt $workers ]; do
  if [ -f "$top/result-$i" ]; then
    read -r a b c d e f <"$top/result-$i"
    at_start=$((at_start + a)) on_install=$((on_install + b)) installed=$((installed + c))
    failed=$((failed + d)) unreadable=$((unreadable + e)) failures="$failures${f:+ $f}"
  else
    echo "FAIL [$label]: worker $i did not finish"
    failed=$((failed + 1))
  fi
  i=$((i + 1))
done
total=$((at_start + on_install + installed))
cases=$(wc -l <"$top/installers/cases.txt")
[ "$total" = "$cases" ] || { echo "FAIL [$label]: $total cases run of the $cases in cases.txt"; failed=$((failed + 1)); }
[ "$unreadable" = 0 ] || echo "note: the text of $unreadable message boxes could not be read (no trace of it)"
echo "hostile installers through the window: $total cases ($at_start refused at start-up, $on_install on Install," \
  "$installed installed), $failed failed, $(($(date +%s) - started)) s"
[ "$failed" = 0 ] || { echo "FAIL [$label]: cases that failed:$failures"; exit 1; }
echo "PASS [$label]"
