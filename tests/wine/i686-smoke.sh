#!/bin/sh
# Smoke run of the 32-bit release (i686) under wine32 with qemu-i386: it starts, shows its window
# and ends with status 1 on the exit button. It needs the i386 wine (wine32:i386), the emulator
# (qemu-user-static), binfmt_misc to register it and gcc to build the small mapping shim beside this
# script; where any of these is missing it reports itself skipped with the reason (exit 77). The
# emulator is registered only for the run: left in place, it would make every later 64-bit wine
# prefix start its 32-bit half emulated (measured: 71 s a prefix instead of 16 s).
# usage: i686-smoke.sh STUB_EXE TOOL SOURCE_DIR   (TOOL: the native marvenko tool)
set -eu
stub=$1 tool=$2 src=$3
label=i686 shot_prefix=i686- WINEARCH=win32
. "$(dirname "$0")/lib.sh"
require_programs Xvfb xdotool gcc
[ -x "$tool" ] || skip "no native marvenko tool at $tool to build the sample installer"
[ -x /usr/lib/wine/wine ] || skip "wine32 (wine32:i386) is not installed"
[ -x /usr/bin/qemu-i386-static ] || skip "qemu-user-static is not installed"

binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || skip "binfmt_misc cannot be mounted here"
fi
registered=""
make_workspace
trap 'cleanup; [ -z "$registered" ] || echo -1 >"$binfmt/qemu-i386" 2>/dev/null || true' EXIT

gcc -m32 -O2 -fPIC -shared -nostdlib -o "$work/noreplace.so" "$src/tests/wine/noreplace-shim.c" 2>"$work/cc.log" ||
  skip "gcc cannot build 32-bit x86 code here: $(head -n 1 "$work/cc.log")"
# Registers the emulator for 32-bit ELF programs, with the fix-binary flag, unless it is there.
if [ ! -e "$binfmt/qemu-i386" ]; then
  printf ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F\n' \
    > "$binfmt/register" 2>/dev/null || skip "the i386 emulator cannot be registered with binfmt_misc"
  registered=yes
fi
# The 32-bit loader with the shim preloaded (the 64-bit wine server does not need it).
printf '#!/bin/sh\nLD_PRELOAD="%s/noreplace.so" exec /usr/lib/wine/wine "$@"\n' "$work" > "$work/wine32"
chmod +x "$work/wine32"
wine="$work/wine32"

start_display 150
"$tool" build --stub "$stub" --manifest "$src/examples/sample-mod/mod.json" -o "$work/sample.exe" >/dev/null ||
  fail "the sample installer could not be built"
# A service process of the emulated wine that crashes while the prefix is made would get wine's
# debugger, which never ends under the emulator, and the prefix would never be done: no debugger.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"
make_prefix || fail "the 32-bit prefix could not be made"
"$wine" reg add 'HKCU\Marvenko' /v language2 /t REG_SZ /d 1 /f >/dev/null 2>&1
# The emulated wine now and then loses one of its own service processes and never shows a window
# (seen about once in three runs on a busy machine, with a window in under a minute otherwise).
# That is the emulator, not the program: the run is given three tries, each in a restarted wine,
# and what wine printed is shown when none shows the window.
win=""
for try in 1 2 3; do
  "$wine" "$work/sample.exe" >"$work/app-$try.log" 2>&1 &
  app_pid=$!
  for _ in 1 2 3; do
    win=$(find_window 'Marvenko mode installer' --onlyvisible) && break
    kill -0 "$app_pid" 2>/dev/null || break
  done
  [ -n "$win" ] && break
  echo "try $try: no window within 3 minutes; wine printed:"
  tail -n 5 "$work/app-$try.log"
  kill "$app_pid" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  sleep 2
done
[ -n "$win" ] || fail "the window did not appear in three tries of 3 minutes"
sleep 5
shot main
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 748)) $((Y + 28)) click 1
await_exit 120
[ "$status" = 1 ] || fail "exit status $status after the exit button, expected 1"
echo "PASS [i686]: the 32-bit release started, showed its window and ended with status 1"
