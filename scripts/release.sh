#!/bin/sh
# Builds the kit for mod authors and packs it into dist/:
#   dist/marvenko-VERSION-windows.zip     marvenko.exe, studio.exe (the authors' window program),
#                                         installer.exe (the 32-bit stub), the manifest and authoring
#                                         guides, the sample mod
#   dist/marvenko-VERSION-linux.tar.gz    marvenko (native), installer.exe, the same documents and
#                                         sample
# The tool and the studio find installer.exe beside themselves, so `marvenko build --manifest MOD.json -o OUT.exe`
# works in the unpacked folder as it is. The archives hold their entries in name order with one
# fixed time stamp and fixed permissions, so packing the same binaries again gives the same bytes.
# MARVENKO_BUILD_ROOT (default build) is where the native and win32 builds go.
set -e
cd "$(dirname "$0")/.."
root="${MARVENKO_BUILD_ROOT:-build}"
sh scripts/deps.sh
version=$(sed -n 's/.*VALUE "ProductVersion", "\([0-9.]*\)".*/\1/p' src/app/installer.rc)
[ -n "$version" ] || { echo "release: no ProductVersion in src/app/installer.rc" >&2; exit 1; }
jobs=$(nproc 2>/dev/null || echo 2)
echo "== build native"
cmake --preset native -B "$root/native" >/dev/null
cmake --build "$root/native" -j "$jobs" --target marvenko -- --no-print-directory >/dev/null
echo "== build win32"
cmake --preset win32 -B "$root/win32" >/dev/null
cmake --build "$root/win32" -j "$jobs" --target marvenko installer studio -- --no-print-directory >/dev/null

# The time of the last commit when there is one, so the stamp follows the sources.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 946684800)}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT INT TERM

# One staged folder per archive: the documents and the sample, then the binaries.
kit() {
  dir="$stage/$1/marvenko-$version"
  mkdir -p "$dir/docs" "$dir/sample-mod"
  cp docs/manifest.md docs/authoring.md "$dir/docs/"
  cp examples/sample-mod/mod.json "$dir/sample-mod/"
  cp -r examples/sample-mod/files examples/sample-mod/pictures "$dir/sample-mod/"
  cp "$root/win32/installer.exe" "$dir/installer.exe"
  echo "$dir"
}
win=$(kit windows)
cp "$root/win32/marvenko.exe" "$win/marvenko.exe"
cp "$root/win32/studio.exe" "$win/studio.exe"
lin=$(kit linux)
cp "$root/native/marvenko" "$lin/marvenko"
strip "$lin/marvenko"

for d in "$stage/windows" "$stage/linux"; do
  find "$d" -type d -exec chmod 755 {} +
  find "$d" -type f -exec chmod 644 {} +
  find "$d" -type f \( -name marvenko -o -name '*.exe' \) -exec chmod 755 {} +
  find "$d" -exec touch -h -d "@$epoch" {} +
done

mkdir -p dist
zip_out="dist/marvenko-$version-windows.zip"
tar_out="dist/marvenko-$version-linux.tar.gz"
rm -f "$zip_out" "$tar_out"
# -X: no owner or extra time fields; -D: no folder entries; the list in byte order. zip stores
# local time, so the zone is fixed too.
zip_abs="$(pwd)/$zip_out"
(cd "$stage/windows" && find "marvenko-$version" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D -9 -@ "$zip_abs")
tar -C "$stage/linux" --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
  --format=gnu -cf - "marvenko-$version" | gzip -9 -n >"$tar_out"
echo "wrote $zip_out"
echo "wrote $tar_out"
