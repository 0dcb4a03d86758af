#!/bin/sh
# Configures and builds the given presets (default: native win64 win32).
set -e
cd "$(dirname "$0")/.."
presets="${*:-native win64 win32}"
jobs=$(nproc 2>/dev/null || echo 2)
for p in $presets; do
  echo "== build $p"
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" -j "$jobs" -- --no-print-directory >/dev/null
done
