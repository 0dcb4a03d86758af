# Shared part of the end-to-end checks under Wine and Xvfb, sourced by each scenario script
# (POSIX sh):  . "$(dirname "$0")/lib.sh"
# It gives a script a work folder holding a fresh Wine prefix, an X display of its own, waits for
# windows and for the program's end, screenshots, and a clean-up that runs however the script ends.
#
# The caller may set these before it uses the functions (default in brackets):
#   label        the name a failure is reported under: "FAIL [label]: ..."  [the script's name]
#   shots        a folder for screenshots, empty for none  [$MARVENKO_SCREENSHOTS]
#   shot_prefix  put before the name of every screenshot  [empty]
#   wine         the Wine loader  [/usr/lib/wine/wine64 where it is, else wine]
#   wineserver   the Wine server that the clean-up stops  [wineserver]
#   WINEARCH     exported as it stands when set (win32 for a 32-bit prefix)
#   xvfb_screen  the virtual screen's size and depth  [1280x1024x24]
# and sets app_pid to the program under test once it starts it: find_window gives up when that
# process is gone, await_exit waits for it, the clean-up stops it.

label=${label:-$(basename "$0" .sh)}
shots=${shots:-${MARVENKO_SCREENSHOTS:-}}
shot_prefix=${shot_prefix:-}
if [ -z "${wine:-}" ]; then
  if [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64; else wine=wine; fi
fi
wineserver=${wineserver:-wineserver}
work="" xvfb_pid="" app_pid=""

skip() { echo "SKIPPED: $*"; exit 77; }
# Skips the check unless every program named is installed.
require_programs() { # program...
  for p in "$@"; do command -v "$p" >/dev/null 2>&1 || skip "$p is not installed"; done
}
fail() {
  printf "FAIL [%s]: %s\n" "$label" "$*"
  shot failure || true
  exit 1
}
shot() { # name: a picture of the whole screen, when screenshots are asked for
  [ -n "$shots" ] && mkdir -p "$shots" && import -window root "$shots/$shot_prefix$1.png"
  return 0
}

cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$work" ] && [ -d "$work/prefix" ] && "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$work" ] && rm -rf "$work"
  return 0
}

# A new work folder in $work, with the prefix at $work/prefix (Wine makes it on its first run).
# Wine's menu builder, Mono and Gecko stay off: they would only slow the prefix's making down and
# write menu entries into the real user's desktop.
make_workspace() {
  work=$(mktemp -d)
  export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
  [ -z "${WINEARCH:-}" ] || export WINEARCH
  trap cleanup EXIT
  # A stop by a signal (a test runner's time-out) runs the clean-up too.
  trap 'exit 1' HUP INT TERM
}

# Makes the prefix now and waits until Wine's own start-up in it is over.
make_prefix() {
  "$wine" wineboot -i >/dev/null 2>&1 || return 1
  "$wineserver" -w 2>/dev/null || true
}

# A display of its own, from number first + PID % 200 up: scripts run side by side, so a number
# another one took meanwhile is given up for the next.
# Sets the DPI Wine reports (LogPixels, user and machine) for the next start of the server, which
# reads it only when it starts: the server is stopped before and after.
set_dpi() { # dpi
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  hex=$(printf '0x%x' "$1")
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$hex" /f >/dev/null 2>&1
  "$wine" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels \
    /t REG_DWORD /d "$hex" /f >/dev/null 2>&1
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
}

start_display() { # first
  d=$(($1 + $$ % 200))
  tries=0
  while :; do
    while [ -e "/tmp/.X$d-lock" ] || [ -e "/tmp/.X11-unix/X$d" ]; do d=$((d + 1)); done
    Xvfb ":$d" -screen 0 "${xvfb_screen:-1280x1024x24}" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 1
    kill -0 "$xvfb_pid" 2>/dev/null && break
    tries=$((tries + 1))
    [ $tries -lt 10 ] || { echo "FAIL: no X display could be started"; exit 1; }
    d=$((d + 1))
  done
  export DISPLAY=":$d"
}

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# The sample mod's installer, built by the Windows tool behind the stub.
build_sample() { # out.exe
  "$wine" "$tool" build --stub "$(winpath "$stub")" --manifest "$(winpath "$src/examples/sample-mod/mod.json")" \
    -o "$(winpath "$1")" >/dev/null || fail "the sample installer could not be built"
}
# A fake game folder made by the Windows tool.
make_game() { # folder [one fake-game option]
  "$wine" "$tool" fake-game "$(winpath "$1")" ${2:+"$2"} >/dev/null || fail "no fake game folder"
}

# Waits (60 s at most) until a window of this exact name exists (visible with --onlyvisible);
# prints its id. Gives up at once when the program it started has ended; with none (app_pid empty,
# as after a hand-over to a copy that Wine starts in its own time) it waits the whole minute.
find_window() { # name [--onlyvisible]
  i=0
  while [ $i -lt 120 ]; do
    id=$(xdotool search ${2:-} --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ -z "${app_pid:-}" ] || kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.5
    i=$((i + 1))
  done
  return 1
}

# Waits (30 s at most) for a visible window without a name of this client size; sets found to its
# id and X, Y, WIDTH, HEIGHT to its geometry.
find_untitled() { # width height
  found=""
  i=0
  while [ $i -lt 60 ]; do
    for id in $(xdotool search --onlyvisible --name '^$' 2>/dev/null); do
      WIDTH="" HEIGHT=""
      eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"
      [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] && { found=$id; return 0; }
    done
    sleep 0.5
    i=$((i + 1))
  done
  return 1
}

# Waits (10 s at most) until no visible window of this name is left (a picker closing).
gone() { # name
  i=0
  while [ $i -lt 20 ]; do
    [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ] && return 0
    sleep 0.5
    i=$((i + 1))
  done
  return 1
}

# Waits for the program to end, stopping it after this many seconds, and sets status to its exit
# status (a status from 128 up: it was stopped or died by a signal).
await_exit() { # seconds
  # The watchdog takes its sleep down with it when it is stopped, so none outlives the script.
  ( trap 'kill $s 2>/dev/null; exit 0' TERM; sleep "$1" & s=$!; wait $s; kill "$app_pid" 2>/dev/null ) >/dev/null 2>&1 &
  watchdog=$!
  status=0
  wait "$app_pid" || status=$?
  kill "$watchdog" 2>/dev/null || true
  app_pid=""
}

pixel() { # x y -> "r,g,b"
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p' | head -n 1
}
