#!/bin/sh
# What an installation and its removal cost, as whole processes, against the floor: two bare starts
# of the tool and the bytes the runs must write, copied and synced. Prints figures; checks nothing
# (a benchmark, not a test).
#
# The world, made with the tool in a temporary folder and removed at the end: a game folder whose
# models\gta3.img is shaped like the game's (16,000 entries, about 1 GB; the fillers' data is a hole,
# so it costs only its directory on the disk), a car mod replacing two entries (9 MB) and a pack
# replacing 100 (97 MB), all models the game can read. For each mod, RUNS cycles of
# `marvenko install` + `marvenko uninstall` on the same folder (each cycle leaves the archive as it
# found it, and the uninstaller is deleted after it ran), each process started after a `sync`, so
# no run pays for the writes of another.
#
# The floor of a cycle: two bare starts of the tool (`marvenko --help`, what starting the two
# processes costs), then one copy and one sync of the bytes the runs must write: the payload (the
# mod's model files) and the uninstaller (the saved originals and the rest of it), copied into one
# file with cat and synced once. The installer is not copied: a run only reads it.
#
# Columns (medians over the runs; wall and CPU in seconds, CPU = user + system):
#   install, uninstall   wall / CPU of each process
#   cycle, floor, ratio  install + uninstall wall, the floor's wall, and cycle / floor
#   flushes              fsyncs per run (files and folders), install / uninstall, counted by the
#                        tool's file-system layer (MV_COUNT_FLUSHES)
#   dirs                 archive directories read whole per run, install / uninstall (the tool's
#                        count beside the flushes)
#   written              bytes the run wrote through that layer, install / uninstall
#   peak                 largest resident memory of either process
#
# usage: bench/install-cycle.sh [MARVENKO] [RUNS]   (defaults: build/native/marvenko, 5)
#   BENCH_DIR=FOLDER  where the world is made (default: a new folder under $TMPDIR or /tmp)
#   PERF=1            also record one cycle of each mod with `perf record` and print the functions
#                     that took the most CPU
set -u
src=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$src/build/native/marvenko}
runs=${2:-5}
case $tool in /*) ;; *) tool=$(pwd)/$tool ;; esac
[ -x "$tool" ] || { echo "install-cycle: no tool at $tool (build the native preset first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "install-cycle: GNU time (/usr/bin/time) is needed for CPU and memory" >&2; exit 2; }
if [ -n "${BENCH_DIR:-}" ]; then
  mkdir -p "$BENCH_DIR" && root=$(mktemp -d "$BENCH_DIR/install-cycle.XXXXXX")
else
  root=$(mktemp -d)
fi
trap 'rm -rf "$root"' EXIT INT TERM
. "$src/tests/scripts/preload-lib.sh"  # write_stub

die() { echo "install-cycle: $*" >&2; exit 1; }

# ---- the world ----
"$tool" fake-game "$root/game" --archive-entries 16000 >/dev/null || die "no game folder"
write_stub "$root/stub.exe"

# mod NAME MODEL ENTRY:SIZE ...: a manifest of models of those sizes replacing those entries, built.
mod() {
  name=$1 model=$2
  shift 2
  dir=$root/$name
  mkdir -p "$dir"
  imports=""
  for item in "$@"; do
    entry=${item%%:*} size=${item#*:}
    "$tool" fake-model "$dir/$entry" --size "$size" --label "bench $name $entry" >/dev/null || die "no model $entry"
    imports="$imports${imports:+,
}    {\"archive\": \"models\\\\gta3.img\", \"name\": \"$entry\", \"file\": \"$entry\"}"
  done
  cat >"$dir/mod.json" <<EOF
{
  "mod_name": "Bench $name",
  "description": "Made by bench/install-cycle.sh.",
  "model_name": "$model",
  "author": "Marvenko benchmark",
  "img_imports": [
$imports
  ]
}
EOF
  "$tool" build --stub "$root/stub.exe" --manifest "$dir/mod.json" -o "$dir/$name.exe" >"$dir/build.out" 2>&1 ||
    { cat "$dir/build.out" >&2; die "the $name installer was not built"; }
}

mod car Infernus infernus.dff:2500000 infernus.txd:6500000
# The pack: the first 100 entries of the stock archive, a model and its textures for 50 vehicles.
set --
for entry in $("$tool" img list "$root/game/models/gta3.img" | head -n 100 | cut -f 1); do
  case $entry in *.txd) set -- "$@" "$entry:1540000" ;; *) set -- "$@" "$entry:400000" ;; esac
done
first_model=$(printf '%s' "$1" | sed 's/\..*//')
mod pack "$(printf '%s' "$first_model" | sed 's/^./\U&/')" "$@"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else print v[int((NR + 1) / 2)] }'; }

# timed OUT COMMAND...: runs it after a sync; appends "wall cpu peak_kib flushes bytes dirs" to OUT.
timed() {
  out=$1
  shift
  sync
  # Wall time to the millisecond from the clock (GNU time gives hundredths), CPU and memory from time.
  start=$(date +%s.%N)
  MV_COUNT_FLUSHES=1 /usr/bin/time -f '%U %S %M' -o "$root/time.out" "$@" >"$root/run.out" 2>"$root/run.err" ||
    { cat "$root/run.out" "$root/run.err" >&2; die "failed: $*"; }
  end=$(date +%s.%N)
  counts=$(sed -n 's/^flushes: \([0-9]*\), bytes written: \([0-9]*\)$/\1 \2/p' "$root/run.err")
  [ -n "$counts" ] || counts="- -"
  dirs=$(sed -n 's/^archive directories read: \([0-9]*\)$/\1/p' "$root/run.err")
  counts="$counts ${dirs:--}"
  awk -v c="$counts" -v s="$start" -v e="$end" '{ printf "%.4f %.3f %s %s\n", e - s, $1 + $2, $3, c }' \
    "$root/time.out" >>"$out"
}

# floor OUT FILE...: two bare starts of the tool, then the files' bytes copied into one file of the
# floor folder and synced once (one flush, as a run's writes would cost at the least), timed like
# a run.
floor() {
  out=$1
  shift
  rm -rf "$root/floor" && mkdir "$root/floor"
  sync
  start=$(date +%s.%N)
  "$tool" --help >/dev/null 2>&1
  "$tool" --help >/dev/null 2>&1
  cat "$@" >"$root/floor/bytes" || die "floor copy"
  sync "$root/floor/bytes" || die "floor sync"
  end=$(date +%s.%N)
  echo "$start $end" | awk '{ printf "%.4f\n", $2 - $1 }' >>"$out"
}

column() { awk -v k="$2" '{ print $k }' "$1" | median; }

printf '%-5s %7s | %17s | %17s | %7s %7s %6s | %9s | %5s | %15s | %8s\n' mod payload "install wall/CPU" \
  "uninstall wall/CPU" cycle floor ratio flushes dirs "written MB" "peak MB"
for name in car pack; do
  exe=$root/$name/$name.exe
  payload=$(du -b "$root/$name"/*.dff "$root/$name"/*.txd | awk '{ s += $1 } END { print s }')
  rm -f "$root/$name".install "$root/$name".uninstall "$root/$name".floor
  r=1
  while [ "$r" -le "$runs" ]; do
    timed "$root/$name.install" "$tool" install "$exe" --game "$root/game"
    uninstaller=$(sed -n 's/^uninstaller: //p' "$root/run.out" | tr '\\' /)
    [ -f "$uninstaller" ] || die "the $name installation named no uninstaller"
    cp "$uninstaller" "$root/$name.uninstaller"
    timed "$root/$name.uninstall" "$tool" uninstall "$uninstaller" --game "$root/game"
    # The player deletes the uninstaller with the mod; one left there would make the next cycle's
    # installation a reinstallation, which first runs it again.
    rm -f "$uninstaller"
    rmdir "$root/game/Marvenko" 2>/dev/null
    floor "$root/$name.floors" "$root/$name"/*.dff "$root/$name"/*.txd "$root/$name.uninstaller"
    r=$((r + 1))
  done
  iw=$(column "$root/$name.install" 1) ic=$(column "$root/$name.install" 2)
  uw=$(column "$root/$name.uninstall" 1) uc=$(column "$root/$name.uninstall" 2)
  cw=$(paste -d ' ' "$root/$name.install" "$root/$name.uninstall" | awk '{ print $1 + $7 }' | median)
  fw=$(median <"$root/$name.floors")
  fi_=$(column "$root/$name.install" 4) fu=$(column "$root/$name.uninstall" 4)
  bi=$(column "$root/$name.install" 5) bu=$(column "$root/$name.uninstall" 5)
  di=$(column "$root/$name.install" 6) du=$(column "$root/$name.uninstall" 6)
  peak=$(cat "$root/$name.install" "$root/$name.uninstall" | awk '{ print $3 }' | sort -g | tail -n 1)
  printf '%-5s %6.1fM | %7.4f / %7.3f | %7.4f / %7.3f | %7.4f %7.4f %5.2fx | %4s/%-4s | %2s/%-2s | %7.1f/%-7.1f | %8.1f\n' \
    "$name" "$(echo "$payload" | awk '{ print $1 / 1e6 }')" "$iw" "$ic" "$uw" "$uc" "$cw" "$fw" \
    "$(echo "$cw $fw" | awk '{ print ($2 > 0) ? $1 / $2 : 0 }')" "$fi_" "$fu" "$di" "$du" \
    "$(echo "$bi" | awk '{ print $1 / 1e6 }')" "$(echo "$bu" | awk '{ print $1 / 1e6 }')" \
    "$(echo "$peak" | awk '{ print $1 / 1024 }')"
done
echo "medians of $runs runs; cycle = install + uninstall wall, ratio = cycle / floor (two bare starts of the"
echo "tool, then one copy and one sync of the payload and the uninstaller); flushes, directories read and"
echo "written per process, install/uninstall."

if [ "${PERF:-}" = 1 ]; then
  command -v perf >/dev/null 2>&1 || { echo "PERF=1: perf is not installed"; exit 0; }
  for name in car pack; do
    sync
    perf record -q -o "$root/perf.data" -F 4999 -- "$tool" install "$root/$name/$name.exe" --game "$root/game" \
      >"$root/run.out" 2>/dev/null || die "perf install"
    uninstaller=$(sed -n 's/^uninstaller: //p' "$root/run.out" | tr '\\' /)
    perf record -q -o "$root/perf2.data" -F 4999 -- "$tool" uninstall "$uninstaller" --game "$root/game" \
      >/dev/null 2>&1 || die "perf uninstall"
    rm -f "$uninstaller"
    rmdir "$root/game/Marvenko" 2>/dev/null
    for part in install:perf.data uninstall:perf2.data; do
      echo "$name ${part%%:*}: where the CPU went (share of samples, kernel included)"
      perf report -q -i "$root/${part#*:}" --no-children --sort symbol --percent-limit 2 2>/dev/null |
        sed -e 's/[ -]*$//' -e 's/^ */  /' | cut -c 1-100 | head -n 10
    done
  done
fi
