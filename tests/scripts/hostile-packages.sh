#!/bin/sh
# Drives `marvenko install` as a subprocess through every hostile installer of `marvenko hostile`.
# A prefix folder holds the game, the installers, the user's home (where the Programs folder lies)
# and the temporary folder; it is compared byte for byte before and after each refused run. A legal
# package must install, and its uninstaller must take it out again.
# usage: hostile-packages.sh MARVENKO
set -u
tool=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=$((fail + 1)); }

mkdir -p "$prefix/home" "$prefix/temp"
"$tool" fake-game "$prefix/game" >/dev/null || { echo "FAIL: no fake game"; exit 1; }
"$tool" hostile "$prefix/installers" >/dev/null || { echo "FAIL: no hostile installers"; exit 1; }
export HOME="$prefix/home" TMPDIR="$prefix/temp" XDG_DATA_HOME="$prefix/home/share"

# Every file with its checksum and every folder, relative to the prefix.
state() {
  (cd "$prefix" && { find . -path ./out -prune -o -type f -exec sha256sum {} +; find . -path ./out -prune -o -type d -print; } | LC_ALL=C sort)
}

total=0
while IFS="$(printf '\t')" read -r name outcome expect; do
  total=$((total + 1))
  exe="$prefix/installers/$name.exe"
  before=$(state)
  "$tool" install "$exe" --game "$prefix/game" >"$prefix/out" 2>&1
  rc=$?
  if [ "$rc" -ge 128 ]; then
    bad "$name: the tool died (exit $rc)"
    continue
  fi
  if [ "$outcome" = refused ]; then
    [ "$rc" -ne 0 ] || bad "$name: installed instead of being refused"
    grep -qF -- "$expect" "$prefix/out" || { bad "$name: the message does not say \"$expect\""; cat "$prefix/out"; }
    [ "$(state)" = "$before" ] || bad "$name: the prefix changed"
  else
    if [ "$rc" -ne 0 ]; then
      bad "$name: a legal package was refused"
      cat "$prefix/out"
      continue
    fi
    "$tool" img list "$prefix/game/models/gta3.img" | grep -qF -- "$expect" || bad "$name: entry $expect is not in the archive"
    uninstaller=$(sed -n 's/^uninstaller: //p' "$prefix/out")
    "$tool" uninstall "$uninstaller" --game "$prefix/game" >/dev/null 2>&1 || bad "$name: its uninstaller failed"
    if "$tool" img list "$prefix/game/models/gta3.img" | grep -qF -- "$expect"; then bad "$name: the entry outlived its uninstaller"; fi
  fi
done <"$prefix/installers/cases.txt"
rm -f "$prefix/out"
echo "hostile packages through marvenko install: $total cases, $fail failed"
[ "$fail" -eq 0 ]
