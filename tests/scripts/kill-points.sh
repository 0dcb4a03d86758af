#!/bin/sh
# A run killed at any point can be put back.
#
# `marvenko install` and `marvenko uninstall` are run with tests/kill/kill_at.c preloaded, which
# sends the process SIGKILL just before its k-th call that may change a file (a write, a length
# change, a rename, a deletion, a folder made or removed, a flush, an open that creates or empties
# a file). A clean run first counts those calls (N); then for every k from 1 to N a fresh copy of the
# prefix is killed at k, `marvenko recover` is run on it, and the whole prefix (game folder, home,
# temporary folder and the installer itself) must be the one from before the run, byte for byte,
# every file and folder. The same run is then made again without a kill, so a recovered folder is
# also one the tool can still work on. The removal is proved the same way from the installed state.
# A removal that has stood (its journal committed) then deletes its own uninstaller, which the
# ledger of installations marks used up: a kill there leaves that inert program, and the folder is
# the finished removal's, less that deletion. Natively a third phase removes the first of two mods
# stacked on the same vehicle (the second one built from the same manifest with other models): the
# kill points of a removal that hands its originals over to the later installation.
# The package (tests/kill/mod.json) replaces and adds archive entries, moves a tuning part, writes
# loose files new and old, edits a text file and replaces three settings lines, installed over
# another model than its own so its names are renamed. With "modloader" the game folder runs Mod
# Loader and the same package, less its text edit and loose files, is installed as a Mod Loader mod.
#
# With "trimmed" only the removals are killed, and before `marvenko recover` another IMG tool trims
# the archive's unused end (to its directory or its last entry's data, in whole sectors), as a
# player's archive tool may between an interruption and the next start: the recovery must
# succeed, nothing but that archive may differ from the state expected without the trim, and a
# later install and uninstall (in the order the recovered state allows) must not be refused.
#
# usage: kill-points.sh MARVENKO KILL_LIB SOURCE_DIR [modloader|trimmed]
#   e.g. sh tests/scripts/kill-points.sh build/native/marvenko build/native/tests/libmv_kill_at.so .
# Exit 77 where the library cannot reach the tool (a static build, a loader that ignores
# LD_PRELOAD); KILL_POINTS_JOBS sets the number of parallel workers (2).
set -u
tool=$1 lib=$2 src=$3 way=${4:-}
jobs=${KILL_POINTS_JOBS:-2}
case $tool in /*) ;; *) tool=$(pwd)/$tool ;; esac
case $lib in /*) ;; *) lib=$(pwd)/$lib ;; esac
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
replace=Sultan

. "$(dirname "$0")/preload-lib.sh"
require_preload "$tool" "$lib" "$root"

# ---- the pristine prefix: a game, a home, a temporary folder and the installer ----
pristine=$root/pristine
mkdir -p "$pristine/home" "$pristine/temp" "$pristine/installers" "$root/fixture/files"
if [ "$way" = modloader ]; then
  "$tool" fake-game "$pristine/game" --mod-loader >/dev/null || { echo "FAIL: no fake game"; exit 1; }
  sed -e '/"file_copies"/,/^  \],$/d' -e '/"text_edits"/,/^  \],$/d' "$src/tests/kill/mod.json" >"$root/fixture/mod.json"
else
  "$tool" fake-game "$pristine/game" >/dev/null || { echo "FAIL: no fake game"; exit 1; }
  cp "$src/tests/kill/mod.json" "$root/fixture/"
fi
cp "$src/tests/kill/files/"* "$root/fixture/files/"
# Model files the game reads, a few sectors each, whose bytes differ from the fake game's.
blob() { "$tool" fake-model "$root/fixture/files/$1" --size "$2" --label "kill-points $1" || { echo "FAIL: no model $1"; exit 1; }; }
blob admiral.dff 5000
blob admiral.txd 2600
blob exh_a_l.dff 1500
blob killpt_badge.txd 700
write_stub "$root/fixture/stub.exe"
"$tool" build --stub "$root/fixture/stub.exe" --manifest "$root/fixture/mod.json" -o "$pristine/installers/kill.exe" \
  >"$root/build.out" 2>&1 || { echo "FAIL: the installer was not built"; cat "$root/build.out"; exit 1; }

# The paths that differ between two states, as "changed", "left behind" and "missing".
differences() {
  LC_ALL=C diff "$1" "$2" | awk -F "$tab" '
    /^[<>] / { path = substr($1, 5); side[path] = side[path] substr($0, 1, 1) }
    END {
      for (p in side) {
        s = side[p]
        kind = (s ~ /</ && s ~ />/) ? "changed" : (s ~ />/ ? "left behind" : "missing")
        print kind ": " p
      }
    }' | LC_ALL=C sort | awk '
    { n++; if (n <= 6) out = out (n > 1 ? "; " : "") $0 }
    END { if (n > 6) out = out "; and " (n - 6) " more"; print out }'
}

# run PREFIX [KILL_AT|count:FILE] ACTION: ACTION is "install" or "uninstall" on that prefix.
run() {
  prefix=$1 how=$2 action=$3
  if [ "$action" = install ]; then
    set -- install "$prefix/installers/kill.exe" --game "$prefix/game" --replace "$replace"
    [ "$way" != modloader ] || set -- "$@" --modloader yes
  else
    set -- uninstall "$prefix/$uninstaller" --game "$prefix/game"
  fi
  case $how in
    none) env HOME="$prefix/home" TMPDIR="$prefix/temp" XDG_DATA_HOME="$prefix/home/share" "$tool" "$@" ;;
    count:*) env HOME="$prefix/home" TMPDIR="$prefix/temp" XDG_DATA_HOME="$prefix/home/share" \
               MV_KILL_COUNT="${how#count:}" LD_PRELOAD="$lib" "$tool" "$@" ;;
    *) env HOME="$prefix/home" TMPDIR="$prefix/temp" XDG_DATA_HOME="$prefix/home/share" \
         MV_KILL_AT="$how" LD_PRELOAD="$lib" "$tool" "$@" ;;
  esac
}
recover() {
  env HOME="$1/home" TMPDIR="$1/temp" XDG_DATA_HOME="$1/home/share" "$tool" recover --game "$1/game"
}

# What another IMG tool does to ARCHIVE: cuts it to the end of its directory or of its last
# entry's data, whichever is further, in whole 2048-byte sectors. One it cannot read stays.
trim_archive() { # ARCHIVE
  entries=$("$tool" img list "$1" 2>/dev/null) || return 0
  keep=$(printf '%s\n' "$entries" | awk -F "$tab" '
    NF >= 3 { n++; if ($3 > 0 && $2 + $3 > end) end = $2 + $3 }
    END { d = int((8 + 32 * n + 2047) / 2048); print (end > d ? end : d) * 2048 }')
  [ "$keep" -lt "$(wc -c <"$1")" ] && truncate -s "$keep" "$1"
  return 0
}
archive_line="./game/models/gta3.img${tab}sha256"
# STATE as compared: with "trimmed", without the archive's bytes, which the other tool owns.
comparable() { if [ "$way" = trimmed ]; then grep -v -F "$archive_line" "$1"; else cat "$1"; fi; }

# STATE without the uninstaller's own lines (a used one may stay, inert, after a kill).
without_uninstaller() { if [ -n "${uninstaller:-}" ]; then grep -v -F "./$uninstaller$tab" "$1"; else cat "$1"; fi; }

# One worker: every k from FIRST to N in steps of STEP, each on a fresh copy of REF.
worker() {
  action=$1 ref=$2 n=$3 first=$4 step=$5 out=$6
  work=$root/work.$first
  : >"$out"
  k=$first
  while [ "$k" -le "$n" ]; do
    rm -rf "$work"
    cp -a "$ref" "$work"
    problems=""
    run "$work" "$k" "$action" >"$work.log" 2>&1
    rc=$?
    if [ "$rc" -eq 0 ]; then
      problems="the run finished without reaching point $k (the count is wrong)"
    elif [ "$rc" -ne 137 ]; then
      problems="the run ended with exit $rc, not by the kill"
    else
      [ "$way" != trimmed ] || trim_archive "$work/game/models/gta3.img"
      recover "$work" >"$work.log" 2>&1
      rc=$?
      [ "$rc" -eq 0 ] || problems="recover exited $rc ($(head -n 1 "$work.log"))"
      state "$work" >"$work.state"
      comparable "$work.state" >"$work.cmp"
      # "left": the archive as the other tool left it, everything else as expected.
      left=""
      stood=no
      if [ "$action" = uninstall ] && ! cmp -s "$work.cmp" "$ref.cmp" &&
         without_uninstaller "$work.cmp" | cmp -s - "$ref.done.cmp"; then
        stood=yes
        without_uninstaller "$work.state" | cmp -s - "$ref.done.trimmed" || left=" left"
        echo "$k exact stood$left" >>"$out"
      elif ! cmp -s "$work.cmp" "$ref.cmp"; then
        problems="${problems:+$problems; }not put back: $(differences "$ref.state" "$work.state")"
        echo "$k differs" >>"$out"
      else
        cmp -s "$work.state" "$ref.state" || left=" left"
        echo "$k exact$left" >>"$out"
      fi
      if [ "$way" = trimmed ]; then
        # Neither way is refused afterwards: the removal again and a new installation, or the
        # installation first where the removal stood.
        if [ "$stood" = yes ]; then then_runs="install uninstall"; else then_runs="uninstall install"; fi
        for then in $then_runs; do
          # In a subshell: run() sets the worker's own $action.
          (run "$work" none "$then") >"$work.log" 2>&1
          rc=$?
          [ "$rc" -eq 0 ] || { problems="${problems:+$problems; }the $then afterwards exited $rc ($(tail -n 1 "$work.log"))"; break; }
        done
      elif [ "$stood" = no ]; then
        run "$work" none "$action" >"$work.log" 2>&1
        rc=$?
        [ "$rc" -eq 0 ] || problems="${problems:+$problems; }the $action afterwards exited $rc ($(tail -n 1 "$work.log"))"
      fi
    fi
    [ -z "$problems" ] || echo "$k FAIL $problems" >>"$out"
    k=$((k + step))
  done
  rm -rf "$work" "$work.log" "$work.state" "$work.cmp"
}

# phase ACTION REF: counts the points of ACTION on a copy of REF, then kills it at each one.
failed=0
phase() {
  action=$1 ref=$2
  start=$(date +%s)
  state "$ref" >"$ref.state"
  comparable "$ref.state" >"$ref.cmp"
  rm -rf "$root/count"
  cp -a "$ref" "$root/count"
  run "$root/count" "count:$root/count.n" "$action" >"$root/count.log" 2>&1 ||
    { echo "FAIL: a clean $action did not succeed"; cat "$root/count.log"; exit 1; }
  n=$(cat "$root/count.n")
  state "$root/count" >"$ref.done"
  without_uninstaller "$ref.done" >"$ref.done.trimmed"
  comparable "$ref.done.trimmed" >"$ref.done.cmp"
  rm -rf "$root/count" "$root/count.n" "$root/count.log"
  i=1
  while [ "$i" -le "$jobs" ]; do
    worker "$action" "$ref" "$n" "$i" "$jobs" "$root/result.$i" &
    i=$((i + 1))
  done
  wait
  exact=$(cat "$root"/result.* | grep -c ' exact')
  stood=$(cat "$root"/result.* | grep -c ' exact stood$')
  left=$(cat "$root"/result.* | grep -c ' left$')
  bad=$(cat "$root"/result.* | grep -c ' FAIL ')
  cat "$root"/result.* | grep ' FAIL ' | LC_ALL=C sort -n | sed "s/^\([0-9]*\) FAIL /  $action k=\1: /"
  rm -f "$root"/result.*
  [ "$way" != trimmed ] || exact="$exact ($left with the archive left as the other tool trimmed it)"
  echo "${way:+$way }${label:-$action}: $n kill points, $exact recovered to the exact bytes (${stood} after the removal stood: its finished state), $((n - bad)) without a fault ($(( $(date +%s) - start )) s)"
  failed=$((failed + bad))
}

[ "$way" = trimmed ] || phase install "$pristine"

# The installed state, made by a clean run in a prefix of its own.
installed=$root/installed
cp -a "$pristine" "$installed"
run "$installed" none install >"$root/install.out" 2>&1 || { echo "FAIL: the clean install failed"; cat "$root/install.out"; exit 1; }
uninstaller=$(sed -n 's/^uninstaller: //p' "$root/install.out")
if [ "$way" = modloader ]; then
  grep -q '^Mod Loader mod: .*modloader.Kill Points Admiral$' "$root/install.out" ||
    { echo "FAIL: not installed as a Mod Loader mod"; cat "$root/install.out"; exit 1; }
  cmp -s "$pristine/game/models/gta3.img" "$installed/game/models/gta3.img" ||
    { echo "FAIL: the Mod Loader installation changed the game's archive"; exit 1; }
fi
uninstaller=$(printf '%s' "${uninstaller#"$installed"/}" | tr '\\' /)
[ -n "$uninstaller" ] && [ -f "$installed/$uninstaller" ] || { echo "FAIL: no uninstaller"; cat "$root/install.out"; exit 1; }

phase uninstall "$installed"

if [ "$way" != modloader ]; then
  # A second mod with models of its own, on the same vehicle over the first.
  mkdir -p "$root/fixture_b/files"
  cp "$root/fixture/mod.json" "$root/fixture_b/"
  cp "$root/fixture/files/"* "$root/fixture_b/files/"
  for m in admiral.dff:5200 admiral.txd:2800 exh_a_l.dff:1700 killpt_badge.txd:900; do
    "$tool" fake-model "$root/fixture_b/files/${m%%:*}" --size "${m#*:}" --label "second mod ${m%%:*}" ||
      { echo "FAIL: no model $m"; exit 1; }
  done
  sed -i 's/"mod_name": "Kill Points Admiral"/"mod_name": "Kill Points Second"/' "$root/fixture_b/mod.json"
  stacked=$root/stacked
  cp -a "$installed" "$stacked"
  "$tool" build --stub "$root/fixture/stub.exe" --manifest "$root/fixture_b/mod.json" -o "$stacked/installers/second.exe" \
    >"$root/build.out" 2>&1 || { echo "FAIL: the second installer was not built"; cat "$root/build.out"; exit 1; }
  env HOME="$stacked/home" TMPDIR="$stacked/temp" XDG_DATA_HOME="$stacked/home/share" \
    "$tool" install "$stacked/installers/second.exe" --game "$stacked/game" --replace "$replace" >"$root/install.out" 2>&1 ||
    { echo "FAIL: the second mod was not installed"; cat "$root/install.out"; exit 1; }
  label="uninstall of the first of two stacked mods"
  phase uninstall "$stacked"
fi

[ "$failed" -eq 0 ]
