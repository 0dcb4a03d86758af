#!/bin/sh
# Smoke run of the 32-bit release (i686) under wine32 with qemu-i386: it starts, shows its window
# and ends with status 1 on the exit button. It needs the i386 wine (wine32:i386), the emulator
# (qemu-user-static), binfmt_misc to register it and gcc to build the small mapping shim beside this
# script; where any of these is missing it reports itself skipped with the reason (exit 77). The
# emulator is registered only for the run: left in place, it would make every later 64-bit wine
# prefix start its 32-bit half emulated.
# usage: i686-smoke.sh STUB_EXE TOOL SOURCE_DIR   (TOOL: the native marvenko tool)
set -eu
stub=$1 tool=$2 src=$3
skip() { echo "SKIPPED: $*"; exit 77; }
for p in Xvfb xdotool gcc; do command -v $p >/dev/null 2>&1 || skip "$p is not installed"; done
[ -x "$tool" ] || skip "no native marvenko tool at $tool to build the sample installer"
[ -x /usr/lib/wine/wine ] || skip "wine32 (wine32:i386) is not installed"
[ -x /usr/bin/qemu-i386-static ] || skip "qemu-user-static is not installed"

binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || skip "binfmt_misc cannot be mounted here"
fi
registered=""
work=$(mktemp -d)
xvfb_pid="" app_pid=""
export WINEPREFIX="$work/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
  [ -z "$registered" ] || echo -1 >"$binfmt/qemu-i386" 2>/dev/null || true
}
trap cleanup EXIT
fail() { echo "FAIL [i686]: $*"; exit 1; }

# A display of its own: scenarios run side by side, so a number another one took meanwhile is
# given up for the next.
d=$((150 + $$ % 200))
tries=0
while :; do
  while [ -e "/tmp/.X$d-lock" ] || [ -e "/tmp/.X11-unix/X$d" ]; do d=$((d + 1)); done
  Xvfb ":$d" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  kill -0 "$xvfb_pid" 2>/dev/null && break
  tries=$((tries + 1))
  [ $tries -lt 10 ] || { echo "FAIL: no X display could be started"; exit 1; }
  d=$((d + 1))
done
export DISPLAY=":$d"

gcc -m32 -O2 -fPIC -shared -nostdlib -o "$work/noreplace.so" "$src/tests/wine/noreplace-shim.c" 2>"$work/cc.log" ||
  skip "gcc cannot build 32-bit x86 code here: $(head -n 1 "$work/cc.log")"
# Registers the emulator for 32-bit ELF programs, with the fix-binary flag, unless it is there.
if [ ! -e "$binfmt/qemu-i386" ]; then
  printf ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F\n' \
    > "$binfmt/register" 2>/dev/null || skip "the i386 emulator cannot be registered with binfmt_misc"
  registered=yes
fi
wine32() { LD_PRELOAD="$work/noreplace.so" /usr/lib/wine/wine "$@"; }

"$tool" build --stub "$stub" --manifest "$src/examples/sample-mod/mod.json" -o "$work/sample.exe" >/dev/null ||
  fail "the sample installer could not be built"
wine32 wineboot -i >/dev/null 2>&1 || fail "the 32-bit prefix could not be made"
wine32 reg add 'HKCU\Marvenko' /v language2 /t REG_SZ /d 1 /f >/dev/null 2>&1
wine32 "$work/sample.exe" >/dev/null 2>&1 &
app_pid=$!

i=0 win=""
while [ -z "$win" ] && [ $i -lt 300 ]; do
  win=$(xdotool search --onlyvisible --name '^Marvenko mode installer$' 2>/dev/null | head -n 1) || true
  sleep 1
  i=$((i + 1))
done
[ -n "$win" ] || fail "the window did not appear within 5 minutes"
sleep 5
if [ -n "${MARVENKO_SCREENSHOTS:-}" ]; then
  mkdir -p "$MARVENKO_SCREENSHOTS" && import -window root "$MARVENKO_SCREENSHOTS/i686-main.png" 2>/dev/null || true
fi
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 748)) $((Y + 28)) click 1
( sleep 120; kill "$app_pid" 2>/dev/null ) &
watchdog=$!
status=0
wait "$app_pid" || status=$?
kill "$watchdog" 2>/dev/null || true
app_pid=""
[ "$status" = 1 ] || fail "exit status $status after the exit button, expected 1"
echo "PASS [i686]: the 32-bit release started, showed its window and ended with status 1"
