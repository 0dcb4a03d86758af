#!/bin/sh
# Runs every test: the native unit tests, the same suite cross-built for win64 under wine64, the
# import checks of both Windows builds, the end-to-end scripts and a short run of every fuzz
# target. Installs what it needs.
set -u
cd "$(dirname "$0")/.."
sh scripts/deps.sh || exit 1
sh scripts/build.sh native win64 win32 || exit 1

passed=0
failed=0
log=$(mktemp)
run_ctest() {  # build folder
  echo "== ctest $1"
  ctest --test-dir "$1" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" 2>&1 | tee "$log" | tail -n 25
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then failed=$((failed + 1)); return; fi
  f=$(echo "$line" | sed -E 's/.*passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
  t=$(echo "$line" | sed -E 's/.*failed out of ([0-9]+).*/\1/')
  passed=$((passed + t - f))
  failed=$((failed + f))
}
run_ctest build/native
run_ctest build/win64
run_ctest build/win32
# A short fuzz run of every target (the seeds, the kept findings, then new inputs); each target
# counts as one test. The long run is scripts/fuzz.sh with a larger budget.
echo "== fuzz"
sh scripts/fuzz.sh 15 2>&1 | tee "$log"
line=$(grep -E '^fuzz: [0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
if [ -z "$line" ]; then
  failed=$((failed + 1))
else
  passed=$((passed + $(echo "$line" | sed -E 's/^fuzz: ([0-9]+) passed.*/\1/')))
  failed=$((failed + $(echo "$line" | sed -E 's/.* ([0-9]+) failed.*/\1/')))
fi
rm -f "$log"
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
