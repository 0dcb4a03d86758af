#!/bin/sh
# Builds the sample mod into an installer with the Windows tool under wine, dumps it there and
# natively, and compares both with the expected dump; a truncated copy must be refused.
# usage: sample-installer.sh WINE_RUN MARVENKO_EXE STUB_EXE SOURCE_DIR [NATIVE_MARVENKO]
set -eu
wine_run=$1 tool_exe=$2 stub=$3 src=$4 native=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$wine_run" "$tool_exe" build --stub "Z:$stub" --manifest "Z:$src/examples/sample-mod/mod.json" \
  -o "Z:$work/sample.exe" | tr -d '\r'
[ -f "$work/sample.exe" ] || fail "the installer was not written"

"$wine_run" "$tool_exe" dump "Z:$work/sample.exe" --json | tr -d '\r' > "$work/wine.json"
grep -v '"package_offset"' "$work/wine.json" > "$work/wine-stable.json"
diff -u "$src/tests/golden/sample-dump.json" "$work/wine-stable.json" || fail "the dump differs from the expected one"

if [ -n "$native" ] && [ -x "$native" ]; then
  "$native" dump "$work/sample.exe" --json > "$work/native.json"
  diff -u "$work/wine.json" "$work/native.json" || fail "native and Windows dumps differ"
fi

size=$(stat -c %s "$work/sample.exe")
head -c $((size - 3)) "$work/sample.exe" > "$work/short.exe"
if "$wine_run" "$tool_exe" dump "Z:$work/short.exe" > "$work/short.out" 2>&1; then
  fail "a truncated installer was dumped without an error"
fi
grep -q "damaged package: toolbar program B" "$work/short.out" || { cat "$work/short.out"; fail "unclear error for a truncated installer"; }
echo "sample installer: built, dumped and checked"
