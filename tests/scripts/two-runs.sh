#!/bin/sh
# Two runs at once on one game folder: one waits for the other or is refused, never both at once.
#
# The first run is slowed at each of its file changes by tests/kill/kill_at.c (MV_SLOW_MS), so that a
# second `marvenko install` started a moment later finds it half-way. At each delay the second run
# must either wait and then succeed, or give up after its wait with status 2 and change nothing;
# the first must succeed; the archive must read whole; and removing what was installed, newest
# first, must give the folder back byte for byte. The same holds for an installation started while
# a removal runs.
#
# usage: two-runs.sh MARVENKO KILL_LIB SOURCE_DIR
# Exit 77 where the library cannot reach the tool (see kill-points.sh).
set -u
tool=$1 lib=$2 src=$3
case $tool in /*) ;; *) tool=$(pwd)/$tool ;; esac
case $lib in /*) ;; *) lib=$(pwd)/$lib ;; esac
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
slow=${TWO_RUNS_SLOW_MS:-40}

. "$(dirname "$0")/preload-lib.sh"
require_preload "$tool" "$lib" "$root"

# Two mods for the same vehicle, built from the kill-points package.
mkdir -p "$root/fixture/files" "$root/pristine/installers" "$root/pristine/home" "$root/pristine/temp"
cp "$src/tests/kill/files/"* "$root/fixture/files/"
for f in admiral.dff admiral.txd exh_a_l.dff killpt_badge.txd; do
  "$tool" fake-model "$root/fixture/files/$f" --size 3000 --label "two runs $f" >/dev/null || { echo "FAIL: no model $f"; exit 1; }
done
write_stub "$root/fixture/stub.exe"
cp "$src/tests/kill/mod.json" "$root/fixture/first.json"
sed 's/"mod_name": "Kill Points Admiral"/"mod_name": "Second Runner"/' "$src/tests/kill/mod.json" >"$root/fixture/second.json"
for m in first second; do
  "$tool" build --stub "$root/fixture/stub.exe" --manifest "$root/fixture/$m.json" -o "$root/pristine/installers/$m.exe" \
    >"$root/build.out" 2>&1 || { echo "FAIL: the installer was not built"; cat "$root/build.out"; exit 1; }
done
"$tool" fake-game "$root/pristine/game" >/dev/null || { echo "FAIL: no fake game"; exit 1; }

# What one installation and its removal leave, with nothing beside them: the folder to come back to
# (a removal keeps the folders the installation made, and the used uninstallers).
cp -a "$root/pristine" "$root/reference"
env HOME="$root/reference/home" TMPDIR="$root/reference/temp" XDG_DATA_HOME="$root/reference/home/share" \
  "$tool" install "$root/reference/installers/first.exe" --game "$root/reference/game" --replace Sultan >"$root/ref.out" 2>&1 ||
  { echo "FAIL: a clean installation failed"; cat "$root/ref.out"; exit 1; }
env HOME="$root/reference/home" TMPDIR="$root/reference/temp" XDG_DATA_HOME="$root/reference/home/share" \
  "$tool" uninstall "$(sed -n 's/^uninstaller: //p' "$root/ref.out")" --game "$root/reference/game" >/dev/null 2>&1 ||
  { echo "FAIL: a clean removal failed"; exit 1; }

# tool PREFIX ARGS...: the tool on that prefix; SLOW=1 slows it.
tool_on() {
  prefix=$1
  shift
  if [ "${SLOW:-0}" = 1 ]; then
    env HOME="$prefix/home" TMPDIR="$prefix/temp" XDG_DATA_HOME="$prefix/home/share" MV_SLOW_MS="$slow" \
      LD_PRELOAD="$lib" "$tool" "$@"
  else
    env HOME="$prefix/home" TMPDIR="$prefix/temp" XDG_DATA_HOME="$prefix/home/share" "$tool" "$@"
  fi
}
uninstaller_of() { sed -n 's/^uninstaller: //p' "$1"; }

failed=0
fail() {
  echo "FAIL: $*"
  failed=$((failed + 1))
}

# scenario NAME FIRST_ACTION DELAY: FIRST_ACTION is "install" (on the pristine game) or "uninstall"
# (of the first mod, installed beforehand); the second mod is installed DELAY seconds after it began.
scenario() {
  name=$1 first=$2 delay=$3
  p=$root/$name
  rm -rf "$p"
  cp -a "$root/pristine" "$p"
  if [ "$first" = uninstall ]; then
    tool_on "$p" install "$p/installers/first.exe" --game "$p/game" --replace Sultan >"$p.pre" 2>&1 ||
      { fail "$name: the first installation failed"; return; }
    set -- uninstall "$(uninstaller_of "$p.pre")" --game "$p/game"
  else
    set -- install "$p/installers/first.exe" --game "$p/game" --replace Sultan
  fi
  start=$(date +%s.%N)
  SLOW=1 tool_on "$p" "$@" >"$p.first" 2>&1 &
  first_pid=$!
  sleep "$delay"
  tool_on "$p" install "$p/installers/second.exe" --game "$p/game" --replace Sultan --language en >"$p.second" 2>&1
  second=$?
  second_end=$(date +%s.%N)
  wait "$first_pid"
  first_rc=$?
  first_end=$(date +%s.%N)
  [ "$first_rc" -eq 0 ] || { fail "$name: the first run exited $first_rc: $(tail -n 2 "$p.first")"; return; }
  case $second in
    0) outcome="waited and installed" ;;
    2) outcome="refused with 2"
       grep -q "Another installation or removal is running" "$p.second" || fail "$name: refused without saying why" ;;
    *) fail "$name: the second run exited $second: $(tail -n 2 "$p.second")"; return ;;
  esac
  "$tool" img list "$p/game/models/gta3.img" >/dev/null 2>&1 || fail "$name: the archive does not read whole"
  # Newest first: the second mod (when it went in), then the first (when it is still in).
  if [ "$second" -eq 0 ]; then
    tool_on "$p" uninstall "$(uninstaller_of "$p.second")" --game "$p/game" >"$p.u2" 2>&1 ||
      fail "$name: removing the second mod failed: $(tail -n 2 "$p.u2")"
  fi
  if [ "$first" = install ]; then
    tool_on "$p" uninstall "$(uninstaller_of "$p.first")" --game "$p/game" >"$p.u1" 2>&1 ||
      fail "$name: removing the first mod failed: $(tail -n 2 "$p.u1")"
  fi
  # The used uninstallers stay in the Marvenko folder; everything else must be as one clean
  # installation and removal leave it.
  state "$p" | grep -v "^./game/Marvenko[/${tab}]" >"$p.state"
  state "$root/reference" | grep -v "^./game/Marvenko[/${tab}]" >"$p.want"
  if ! cmp -s "$p.state" "$p.want"; then
    fail "$name: the folder is not as it was: $(LC_ALL=C diff "$p.want" "$p.state" | grep '^[<>]' | head -n 4 | tr '\n' ' ')"
  fi
  echo "$name: first run $(awk "BEGIN { printf \"%.1f\", $first_end - $start }") s, second started after $delay s," \
    "$outcome after $(awk "BEGIN { printf \"%.1f\", $second_end - $start }") s"
  rm -rf "$p" "$p".*
}

scenario install-early install 0.2
scenario install-mid install 1.5
scenario install-late install 4
scenario removal-early uninstall 0.2
scenario removal-late uninstall 4

[ "$failed" -eq 0 ] && echo "two runs at once: every case sound"
[ "$failed" -eq 0 ]
