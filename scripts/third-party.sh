#!/bin/sh
# Cross-builds the static libraries the reader of mods' archives needs for one MinGW target, from
# Debian's own source packages: zlib (deflate), xz-utils (liblzma: LZMA and xz), bzip2, and
# libarchive with only what its zip, 7z and rar readers use. Debian has no MinGW libarchive, and
# the Windows programs link statically, so they are built here:
#   sh scripts/third-party.sh TRIPLE DIR
# DIR/src holds the downloaded source packages (shared by the targets), DIR/TRIPLE the result
# (include/, lib/); DIR/TRIPLE/done says it is complete, and a second run with it there does
# nothing. The configure step of the win64 and win32 presets runs this (cmake/third_party.cmake).
# Needs apt-get with a deb-src line for bookworm and dpkg-source (dpkg-dev): scripts/deps.sh sets
# both up. Whatever fails is said on the last line, with the log that tells more.
set -eu
triple=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
jobs=${THIRD_PARTY_JOBS:-6}
prefix="$dir/$triple"
packages="zlib xz-utils bzip2 libarchive"

[ -f "$prefix/done" ] && exit 0

fail() {
  echo "third-party ($triple): $*" >&2
  exit 1
}

for tool in "$triple-gcc-posix" "$triple-ar" "$triple-ranlib" cmake make; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/deps.sh installs it)"
done
command -v apt-get >/dev/null 2>&1 || fail "apt-get is missing: the sources are Debian's source packages"
command -v dpkg-source >/dev/null 2>&1 || fail "dpkg-source is missing: install dpkg-dev (scripts/deps.sh does)"

# ---- the sources, once for every target ----
src="$dir/src"
mkdir -p "$src"
for p in $packages; do
  [ -f "$src/$p.ready" ] && continue
  rm -rf "$src/$p.tmp"
  mkdir -p "$src/$p.tmp"
  if ! (cd "$src/$p.tmp" && apt-get source -qq "$p" >"../$p.log" 2>&1); then
    tail -n 5 "$src/$p.log" >&2 || true
    fail "apt-get source $p failed (no deb-src line for bookworm? scripts/deps.sh adds one); log $src/$p.log"
  fi
  tree=$(find "$src/$p.tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$tree" ] || fail "apt-get source $p unpacked nothing; log $src/$p.log"
  rm -rf "$src/$p"
  mv "$tree" "$src/$p"
  rm -rf "$src/$p.tmp"
  touch "$src/$p.ready"
done

# ---- the builds, into a fresh prefix ----
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib" "$prefix/build"
work="$prefix/build"
cc="$triple-gcc-posix"
ar="$triple-ar"
ranlib="$triple-ranlib"
cflags="-O2"

# Compiles the given C files of one folder into a static library.
static_lib() { # name folder defines files...
  name=$1; from=$2; defines=$3; shift 3
  mkdir -p "$work/$name"
  for f in "$@"; do
    "$cc" $cflags $defines -I"$from" -c "$from/$f" -o "$work/$name/${f%.c}.o" || return 1
  done
  rm -f "$prefix/lib/lib$name.a"
  "$ar" rc "$prefix/lib/lib$name.a" "$work/$name"/*.o && "$ranlib" "$prefix/lib/lib$name.a"
}

log="$work/zlib.log"
static_lib z "$src/zlib" "" adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c \
  infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c >"$log" 2>&1 ||
  fail "zlib does not build; log $log"
cp "$src/zlib/zlib.h" "$src/zlib/zconf.h" "$prefix/include/"

# bzlib.h on Windows declares pointers into a DLL unless BZ_EXPORT is defined; with it, the
# functions themselves (WINAPI, the same convention in the library and in libarchive).
log="$work/bzip2.log"
static_lib bz2 "$src/bzip2" "-DBZ_EXPORT" blocksort.c huffman.c crctable.c randtable.c compress.c \
  decompress.c bzlib.c >"$log" 2>&1 || fail "bzip2 does not build; log $log"
cp "$src/bzip2/bzlib.h" "$prefix/include/"

toolchain="$work/toolchain.cmake"
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_RC_COMPILER $triple-windres)
set(CMAKE_FIND_ROOT_PATH $prefix /usr/$triple)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF

log="$work/xz.log"
{
  cmake -S "$src/xz-utils" -B "$work/xz" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=OFF &&
    cmake --build "$work/xz" --target liblzma -j "$jobs"
} >"$log" 2>&1 || fail "liblzma (xz-utils) does not build; log $log"
cp "$work/xz/liblzma.a" "$prefix/lib/liblzma.a"
cp -r "$src/xz-utils/src/liblzma/api/lzma.h" "$src/xz-utils/src/liblzma/api/lzma" "$prefix/include/"

# libarchive with its readers and the three decompressors; everything else off. Its one test that
# would run a program of the target (whether zlib takes ZLIB_WINAPI: ours, built above, does not)
# is answered beforehand, since nothing runs here. Everything else off (no crypto
# library: encrypted members are refused, never decrypted; no iconv: Windows converts names
# itself; no XML, lz4, zstd, ACLs or extended attributes, no programs and no tests).
log="$work/libarchive.log"
{
  cmake -S "$src/libarchive" -B "$work/libarchive" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="-DBZ_EXPORT" \
    -DZLIB_WINAPI=0 -DZLIB_WINAPI_WITH_LIB="$prefix/lib/libz.a" \
    -DENABLE_ZLIB=ON -DENABLE_BZip2=ON -DENABLE_LZMA=ON \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DBZIP2_INCLUDE_DIR="$prefix/include" -DBZIP2_LIBRARIES="$prefix/lib/libbz2.a" \
    -DLIBLZMA_INCLUDE_DIR="$prefix/include" -DLIBLZMA_LIBRARY="$prefix/lib/liblzma.a" \
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF \
    -DENABLE_LIBB2=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_LIBGCC=OFF \
    -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DPOSIX_REGEX_LIB=NONE \
    -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_INSTALL=OFF \
    -DENABLE_WERROR=OFF &&
    cmake --build "$work/libarchive" --target archive_static -j "$jobs"
} >"$log" 2>&1 || fail "libarchive does not build; log $log"
for want in HAVE_LIBZ HAVE_LIBBZ2 HAVE_LIBLZMA; do
  grep -q "^#define $want 1" "$work/libarchive/config.h" ||
    fail "libarchive was configured without $want (the decompressor was not found); log $log"
done
cp "$work/libarchive/libarchive/libarchive_static.a" "$prefix/lib/libarchive.a"
cp "$src/libarchive/libarchive/archive.h" "$src/libarchive/libarchive/archive_entry.h" "$prefix/include/"

rm -rf "$work"
for p in $packages; do
  echo "$p $(sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' "$src/$p/debian/changelog")"
done >"$prefix/done"
