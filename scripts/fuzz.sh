#!/bin/sh
# Builds the fuzz targets (preset "fuzz": clang with libFuzzer, address and undefined-behaviour
# checks, in build/fuzz or $FUZZ_BUILD_DIR) and runs each for a fixed time:
#   sh scripts/fuzz.sh [seconds-per-target] [target ...]
# Each run starts from the committed seeds (fuzz/corpus/<target>) and replays every kept finding
# (fuzz/regressions/<target>) first. New inputs go to a scratch folder, not into the repository;
# a crash is written to build/fuzz/findings/<target>/. Ends with "fuzz: N passed, M failed".
set -u
cd "$(dirname "$0")/.."
seconds="${1:-60}"
[ $# -gt 0 ] && shift
targets="${*:-package img text_edit manifest model mod_archive}"
build="${FUZZ_BUILD_DIR:-build/fuzz}"

count=$(echo $targets | wc -w)
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is missing (scripts/deps.sh installs it)"
  echo "fuzz: 0 passed, $count failed"
  exit 1
fi
if ! { cmake --preset fuzz -B "$build" >/dev/null && cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" -- --no-print-directory >/dev/null; }; then
  echo "fuzz: the fuzz targets do not build"
  echo "fuzz: 0 passed, $count failed"
  exit 1
fi

passed=0
failed=0
scratch=$(mktemp -d)
for t in $targets; do
  findings="$build/findings/$t"
  mkdir -p "$findings" "$scratch/$t"
  log="$build/findings/$t.log"
  inputs=""
  for d in "fuzz/corpus/$t" "fuzz/regressions/$t"; do [ -d "$d" ] && inputs="$inputs $d"; done
  # -rss_limit_mb keeps a runaway allocation a finding rather than the machine's problem. A mod's
  # archive may declare an LZMA dictionary of up to 4 GiB, which liblzma reserves whole but fills
  # only as far as data comes out (and the reader caps that): for that target a single allocation
  # may be larger than the memory a run may use, which stays held to the same limit.
  malloc_limit=""
  [ "$t" = mod_archive ] && malloc_limit="-malloc_limit_mb=4200"
  "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 $malloc_limit -print_final_stats=1 \
    -artifact_prefix="$findings/" "$scratch/$t" $inputs >"$log" 2>&1
  rc=$?
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  time=$(grep -E '^Done [0-9]+ runs in' "$log" | sed -E 's/.* in ([0-9]+) second.*/\1/')
  if [ "$rc" -eq 0 ]; then
    passed=$((passed + 1))
    echo "fuzz $t: ${runs:-?} executions in ${time:-$seconds} s, no finding"
  else
    failed=$((failed + 1))
    echo "fuzz $t: FAILED (exit $rc); log $log, input in $findings/"
    grep -E 'ERROR|SUMMARY|runtime error|==ABORTING' "$log" | head -n 5
  fi
done
rm -rf "$scratch"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
