#!/bin/sh
# How the ledger of installations grows, and what a large one costs the runs that read and rewrite
# it. Prints figures; checks nothing (a benchmark, not a test).
#
# The world, made with the tool in a temporary folder and removed at the end: a game folder from
# `marvenko fake-game` and a small car mod for the Infernus (two archive entries, 20 kB and 60 kB,
# and its three data lines), built with a stand-in stub.
#
# Growth: CYCLES cycles of `marvenko install` + `marvenko uninstall` of that mod on one game folder,
# each process started after a `sync`; the ledger's size after 1, 10, 100 and CYCLES of them, and
# the mean wall time of a cycle (the two processes) since the previous row.
#
# Scale: for each size in SIZES, a game folder whose ledger already holds that many lines: removed
# installations of five pieces each (two archive entries and three data lines of one of sixteen
# cars, each with its own uninstaller name and digest; the uninstallers are not on the disk, as
# after their removal), the last one shorter to make the count exact. The ledger is written by this
# script in format 1, byte for byte the same at every run (the digests come from a fixed sequence),
# so an older and a newer build of the tool read the very same files. A size of 0 is a folder
# without a ledger. On each: `marvenko list` (output to /dev/null), then, on a fresh copy each
# run, `marvenko install` of the car mod and `marvenko uninstall` of what it made (which reads the
# ledger as the installation left it), each process started after a `sync`. A build may rewrite the
# ledger in another shape on its first write (for instance without the removed installations), so
# its size after each run is printed too. The closing checksum is the CRC-32 of zip and gzip, taken
# from gzip's trailer.
#
# usage: bench/ledger-scale.sh [MARVENKO] [RUNS]   (defaults: build/native/marvenko, 5)
#   CYCLES=N          growth cycles (default 300)
#   SIZES="N ..."     ledger sizes in lines for the scale rows (default "0 10000 100000")
#   STATE=installed   the written ledgers list installations still installed, each over the one
#                     before it (what list looks at piece by piece), instead of removed ones
#   LEDGERS=cycles    make the scale rows' ledgers by real cycles of the tool instead of writing
#                     them (the folder's state is then the tool's own; 10,000 lines take about two
#                     minutes, 100,000 far longer, as every cycle rewrites the whole ledger; useless
#                     with a build that drops removed installations)
#   KEEP=FOLDER       also copy the written ledgers there (ledger-<lines>.ledger)
#   BENCH_DIR=FOLDER  where the world is made (default: a new folder under $TMPDIR or /tmp)
set -u
src=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$src/build/native/marvenko}
runs=${2:-5}
cycles=${CYCLES:-300}
sizes=${SIZES:-0 10000 100000}
ledgers=${LEDGERS:-written}
state=${STATE:-removed}
case $state in removed|installed) ;; *) echo "ledger-scale: STATE is removed or installed" >&2; exit 2 ;; esac
case $tool in /*) ;; *) tool=$(pwd)/$tool ;; esac
[ -x "$tool" ] || { echo "ledger-scale: no tool at $tool (build the native preset first)" >&2; exit 2; }
case $ledgers in written | cycles) ;; *) echo "ledger-scale: LEDGERS takes cycles" >&2; exit 2 ;; esac
if [ -n "${BENCH_DIR:-}" ]; then
  mkdir -p "$BENCH_DIR" && root=$(mktemp -d "$BENCH_DIR/ledger-scale.XXXXXX")
else
  root=$(mktemp -d)
fi
trap 'rm -rf "$root"' EXIT
trap 'exit 130' INT TERM
. "$src/tests/scripts/preload-lib.sh"  # write_stub

die() { echo "ledger-scale: $*" >&2; exit 1; }
now() { date +%s.%N; }
ms() { echo "$1 $2" | awk '{ printf "%.1f\n", ($2 - $1) * 1000 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'; }
ledger_of() { echo "$1/Marvenko/installations.ledger"; }
# "bytes lines" of a game folder's ledger; "- -" when it has none.
size_of() {
  f=$(ledger_of "$1")
  if [ -f "$f" ]; then echo "$(wc -c <"$f" | tr -d ' ') $(wc -l <"$f" | tr -d ' ')"; else echo "- -"; fi
}
lines_of() { size_of "$1" | awk '{ print ($2 == "-") ? 0 : $2 }'; }

# ---- the world ----
"$tool" fake-game "$root/fresh" >/dev/null || die "no game folder"
write_stub "$root/stub.exe"
mkdir -p "$root/car"
"$tool" fake-model "$root/car/infernus.dff" --size 20000 --label "bench ledger dff" >/dev/null || die "no model"
"$tool" fake-model "$root/car/infernus.txd" --size 60000 --label "bench ledger txd" >/dev/null || die "no textures"
cat >"$root/car/mod.json" <<'EOF'
{
  "mod_name": "Bench ledger car",
  "description": "Made by bench/ledger-scale.sh.",
  "model_name": "Infernus",
  "author": "Marvenko benchmark",
  "img_imports": [
    {"archive": "models\\gta3.img", "name": "infernus.dff", "file": "infernus.dff"},
    {"archive": "models\\gta3.img", "name": "infernus.txd", "file": "infernus.txd"}
  ],
  "settings_lines": [
    {"file_type": "vehicles.ide", "text": "null,\tnormal, \t10,\t0,\t0,\t\t-1, 0.7, 0.7,\t\t0"},
    {"file_type": "handling.cfg", "text": "1500.0    3500.0   2.0    0.0 0.0 -0.10 75  0.75 0.85 0.52 \t5 165.0 24.0 8.0  R P \t8.5   0.52 0 30.0  \t1.0  0.12  0.0   0.27 -0.17 0.5  0.55\t\t0.2  0.56 35000 \t0\t\t\t400000\t\t0  1\t0"},
    {"file_type": "carcols.dat", "text": "1,1, 3,3, 6,6, 0,0"}
  ]
}
EOF
car=$root/car/car.exe
"$tool" build --stub "$root/stub.exe" --manifest "$root/car/mod.json" -o "$car" >"$root/build.out" 2>&1 ||
  { cat "$root/build.out" >&2; die "the car's installer was not built"; }

# run GAME install|uninstall [OUT]: one run of the tool on the game folder (the car's installer, or
# the uninstaller the last installation there named), after a sync; appends its wall ms to OUT.
uninstaller=""
run() {
  game=$1 what=$2 out=${3:-/dev/null}
  if [ "$what" = install ]; then set -- install "$car"; else set -- uninstall "$uninstaller"; fi
  sync
  start=$(now)
  "$tool" "$@" --game "$game" >"$root/run.out" 2>"$root/run.err" ||
    { cat "$root/run.out" "$root/run.err" >&2; die "failed: marvenko $* --game $game"; }
  end=$(now)
  ms "$start" "$end" >>"$out"
  if [ "$what" = install ]; then
    uninstaller=$(sed -n 's/^uninstaller: //p' "$root/run.out" | tr '\\' /)
    [ -f "$uninstaller" ] || die "the installation named no uninstaller"
  else
    # A build that leaves the used uninstaller behind would make the next installation a
    # reinstallation; the player deletes it with the mod.
    rm -f "$uninstaller"
  fi
}

# ---- growth ----
echo "ledger growth: install + uninstall of one car mod (2 archive entries, 3 data lines), repeated on one game folder"
printf '%7s %9s %7s %14s %10s\n' cycles bytes lines installations "ms/cycle"
cp -a "$root/fresh" "$root/grow"
: >"$root/grow.ms"
c=0 last=0
t0=$(now)
while [ "$c" -lt "$cycles" ]; do
  c=$((c + 1))
  run "$root/grow" install "$root/grow.ms"
  run "$root/grow" uninstall "$root/grow.ms"
  case $c in 1 | 10 | 100 | "$cycles")
    set -- $(size_of "$root/grow")
    inst=$(grep -c '^inst	' "$(ledger_of "$root/grow")" 2>/dev/null)
    # The mean of install + uninstall over the cycles since the last row (two runs a cycle).
    printf '%7s %9s %7s %14s %10s\n' "$c" "$1" "$2" "${inst:--}" \
      "$(awk -v from=$((2 * last)) 'NR > from { s += $1; n++ } END { printf "%.1f", 2 * s / n }' "$root/grow.ms")"
    last=$c
    ;;
  esac
done
echo "$cycles cycles: $(awk '{ s += $1 } END { printf "%.1f", s / 1000 }' "$root/grow.ms") s of runs," \
  "$(echo "$t0 $(now)" | awk '{ printf "%.1f", $2 - $1 }') s with the syncs before each"
echo

# ---- ledgers of many lines ----
# crc32 FILE: the CRC-32 of the file in 8 upper-case hex digits (gzip's trailer holds it, little-endian).
crc32() {
  gzip -c -n <"$1" | tail -c 8 | od -An -tx1 -N4 | awk '{ printf "%s%s%s%s\n", toupper($4), toupper($3), toupper($2), toupper($1) }'
}

# write_ledger FILE LINES: a ledger of exactly LINES lines (at least 2) of removed installations,
# or with STATE=installed of installations still installed, each piece over the one before it.
write_ledger() {
  awk -v total="$2" -v state="$state" 'BEGIN {
    n = split("admiral:Admiral alpha:Alpha banshee:Banshee bullet:Bullet cheetah:Cheetah comet:Comet " \
              "elegy:Elegy hotdog:HotDog%20Van infernus:Infernus jester:Jester phoenix:Phoenix " \
              "stretch:Stretch sultan:Sultan supergt:Super%20GT turismo:Turismo zr350:ZR-350", car, " ")
    x = 20240101
    printf "MVLEDGER 1\r\n"
    left = total - 2
    for (k = 1; left > 0; k++) {
      split(car[(k - 1) % n + 1], c, ":")
      printf "inst\t%d\t%s\tUninstall%%20Bench%%20%d%%20%s.exe\t%s:%d\tgame\r\n", k, state, k, c[2], digest(), 5000 + next_() % 2000
      from = (state == "installed" && k > 1) ? k - 1 : 0
      left--
      for (p = 0; p < 5 && left > 0; p++) {
        if (p < 2)
          printf "piece\tentry\tmodels\\gta3.img\t%s.%s\t%s:%d\t%s:%d\t%d\town\timg_import\t%d\t0\r\n", c[1],
            p == 0 ? "dff" : "txd", digest(), 2048 * (5 + next_() % 200), digest(), 2048 * (1 + next_() % 100), from, p
        else
          printf "piece\tline\t%d\t%s\t%s:%d\t%s:%d\t%d\town\tsettings_line\t%d\t0\r\n", p - 2, c[2], digest(),
            20 + next_() % 180, digest(), 20 + next_() % 180, from, p - 2
        left--
      }
    }
  }
  # A fixed sequence (32-bit LCG, exact in doubles), in 16-bit halves for any awk.
  function next_() { x = (x * 1664525 + 1013904223) % 4294967296; return int(x / 65536) }
  function digest() { return sprintf("%04X%04X", next_(), next_()) }' >"$1.body" || die "no ledger written"
  { cat "$1.body"; printf 'end\t%s\r\n' "$(crc32 "$1.body")"; } >"$1"
  rm -f "$1.body"
}

# The check of what was written: the tool reads it (list fails on a ledger it cannot use).
check_ledger() { "$tool" list --game "$1" >/dev/null 2>"$root/list.err" || { cat "$root/list.err" >&2; die "$2"; }; }

echo "runs over a ledger already in the folder (wall ms, medians of $runs runs; ledger: $ledgers)"
printf '%9s %9s | %8s | %10s %17s | %12s %17s\n' "lines" "bytes" "list" "install" "ledger after" \
  "uninstall" "ledger after"
for size in $sizes; do
  world=$root/world-$size
  rm -rf "$world"
  if [ "$size" -eq 0 ]; then
    cp -a "$root/fresh" "$world"
  elif [ "$ledgers" = written ]; then
    [ "$size" -ge 2 ] || die "a ledger has at least 2 lines"
    cp -a "$root/fresh" "$world"
    mkdir -p "$world/Marvenko"
    write_ledger "$(ledger_of "$world")" "$size"
    check_ledger "$world" "the tool does not read the $size-line ledger written"
    [ -n "${KEEP:-}" ] && { mkdir -p "$KEEP" && cp "$(ledger_of "$world")" "$KEEP/ledger-$size.ledger" || die "KEEP"; }
  else
    # By cycles, going on from the last world made (sizes in ascending order save the most).
    [ -d "$root/cycled" ] || cp -a "$root/fresh" "$root/cycled"
    t0=$(now) n=0
    while [ "$(lines_of "$root/cycled")" -lt "$size" ]; do
      before=$(lines_of "$root/cycled")
      run "$root/cycled" install
      run "$root/cycled" uninstall
      n=$((n + 1))
      [ "$(lines_of "$root/cycled")" -gt "$before" ] || die "the ledger does not grow with cycles; use written ledgers"
    done
    echo "  ($size lines: $n more cycles in $(echo "$t0 $(now)" | awk '{ printf "%.1f", $2 - $1 }') s)"
    cp -a "$root/cycled" "$world"
  fi
  set -- $(size_of "$world")
  lines=$2 bytes=$1
  [ "$lines" = - ] && lines=0 bytes=0
  rm -f "$root/list.ms" "$root/install.ms" "$root/uninstall.ms"
  r=1
  while [ "$r" -le "$runs" ]; do
    sync
    start=$(now)
    "$tool" list --game "$world" >/dev/null 2>"$root/list.err" || { cat "$root/list.err" >&2; die "list failed"; }
    end=$(now)
    ms "$start" "$end" >>"$root/list.ms"
    rm -rf "$root/w" && cp -a "$world" "$root/w"
    run "$root/w" install "$root/install.ms"
    after_install=$(size_of "$root/w" | tr ' ' /)
    run "$root/w" uninstall "$root/uninstall.ms"
    after_uninstall=$(size_of "$root/w" | tr ' ' /)
    r=$((r + 1))
  done
  printf '%9s %9s | %8s | %10s %17s | %12s %17s\n' "$lines" "$bytes" "$(median <"$root/list.ms")" \
    "$(median <"$root/install.ms")" "$after_install" "$(median <"$root/uninstall.ms")" "$after_uninstall"
  rm -rf "$world"
done
echo "ledger after: bytes/lines of the ledger once the run is over; list prints to /dev/null."
