#!/bin/sh
# What `marvenko import` of a downloaded mod's archive costs: wall time, CPU and peak memory of the
# whole process, for a .zip of about 100 MB as car mods are shipped (a folder of the mod's name with
# its model and texture files, a Russian readme with the data lines, screenshots), against the
# floor of extracting the same archive with unzip. Prints figures; checks nothing (a benchmark, not
# a test).
#
# The download, made in a temporary folder with the tool and ImageMagick: admiral.dff (12 MB),
# admiral.txd (60 MB), six tuning parts, six 1920x1080 screenshots of noise (PNG, about 6 MB each,
# which do not compress), a readme in Windows-1251; zipped with deflate.
#
# usage: bench/import-archive.sh [MARVENKO] [RUNS]   (defaults: build/native/marvenko, 5)
#   BENCH_DIR=FOLDER  where the download is made (default: a new folder under $TMPDIR or /tmp)
set -u
src=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$src/build/native/marvenko}
runs=${2:-5}
case $tool in /*) ;; *) tool=$(pwd)/$tool ;; esac
die() { echo "import-archive: $*" >&2; exit 2; }
[ -x "$tool" ] || die "no tool at $tool (build the native preset first)"
[ -x /usr/bin/time ] || die "GNU time (/usr/bin/time) is needed for CPU and memory"
command -v zip >/dev/null || die "zip is needed to make the download"
command -v convert >/dev/null || die "ImageMagick's convert is needed for the screenshots"
if [ -n "${BENCH_DIR:-}" ]; then
  mkdir -p "$BENCH_DIR" && root=$(mktemp -d "$BENCH_DIR/import-archive.XXXXXX")
else
  root=$(mktemp -d)
fi
trap 'rm -rf "$root"' EXIT INT TERM

mod="$root/Admiral GT"
mkdir -p "$mod/screens" "$mod/tuning"
"$tool" fake-model "$mod/admiral.dff" --size 12000000 --label "bench model" >/dev/null || die "no model"
"$tool" fake-model "$mod/admiral.txd" --size 60000000 --label "bench textures" >/dev/null || die "no textures"
for part in exh_a_l exh_b_l spl_a_l_b spl_b_l_b wheel_gn1 bnt_a_l_ov; do
  "$tool" fake-model "$mod/tuning/$part.dff" --size 300000 --label "$part" >/dev/null || die "no part $part"
done
i=1
while [ $i -le 6 ]; do
  convert -size 1920x1080 xc:gray +noise Random "$mod/screens/shot$i.png" || die "no screenshot"
  i=$((i + 1))
done
printf 'Admiral GT\r\n\r\n\357\360\356\361\362\356\351 \362\376\355\350\355\343 Admiral.\r\n\r\nadmiral, 1,1, 3,3\r\n\r\nAuthor: bench\r\n' \
  >"$mod/readme.txt"
(cd "$root" && zip -q -r "Admiral_GT.zip" "Admiral GT") || die "zip failed"
archive="$root/Admiral_GT.zip"
size=$(wc -c <"$archive")
content=$(du -sb "$mod" | cut -f1)

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print v[int((NR + 1) / 2)] }'; }
measure() {  # NAME COMMAND...: appends "wall cpu peak_kb" of one run to $root/NAME.runs
  name=$1
  shift
  sync
  /usr/bin/time -f "%e %U %S %M" -o "$root/time.out" "$@" >"$root/run.out" 2>&1 || { cat "$root/run.out" >&2; die "$name failed"; }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$root/time.out" >>"$root/$name.runs"
}
r=1
while [ "$r" -le "$runs" ]; do
  rm -rf "$root/out" "$root/unzipped"
  measure import "$tool" import "$archive" -o "$root/out"
  if command -v unzip >/dev/null; then measure unzip unzip -q "$archive" -d "$root/unzipped"; fi
  r=$((r + 1))
done
echo "import of a $(awk -v b="$size" 'BEGIN { printf "%.1f", b / 1048576 }') MiB zip ($(awk -v b="$content" 'BEGIN { printf "%.1f", b / 1048576 }') MiB of files), medians of $runs runs"
printf '%-8s %8s %8s %10s\n' "" "wall s" "CPU s" "peak MiB"
for name in import unzip; do
  [ -f "$root/$name.runs" ] || continue
  printf '%-8s %8s %8s %10s\n' "$name" "$(cut -d' ' -f1 "$root/$name.runs" | median)" \
    "$(cut -d' ' -f2 "$root/$name.runs" | median)" \
    "$(cut -d' ' -f3 "$root/$name.runs" | median | awk '{ printf "%.1f", $1 / 1024 }')"
done
echo "import: extract into a work folder, read and check every file, shrink the screenshots, write the mod folder"
