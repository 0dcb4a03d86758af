#!/bin/sh
# The main job: builds everything and makes the demo installer from the sample mod.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
sh scripts/build.sh native win64 win32
mkdir -p build/demo
for arch in win64 win32; do
  build/native/marvenko build --stub build/$arch/installer.exe \
    --manifest examples/sample-mod/mod.json -o build/demo/SampleAdmiral-$arch.exe
done
echo
echo "Demo installers (the 32-bit one is the release form; the 64-bit one runs under wine64):"
echo "  $(pwd)/build/demo/SampleAdmiral-win32.exe"
echo "  $(pwd)/build/demo/SampleAdmiral-win64.exe"
echo "Look inside one with: build/native/marvenko dump build/demo/SampleAdmiral-win64.exe"
