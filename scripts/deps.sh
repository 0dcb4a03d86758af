#!/bin/sh
# Installs the Debian packages the build and the tests need, only those that are missing (and GNU
# time, whose CPU and memory figures bench/install-cycle.sh prints). The Windows builds cross-build
# libarchive and its decompressors from Debian's source packages (scripts/third-party.sh): that
# needs dpkg-dev, make and a deb-src line, which is added here when apt has none. chattr (e2fsprogs)
# locks a game file in the hand-over's Wine scenario.
set -e
as_root=""
[ "$(id -u)" = 0 ] || as_root="sudo"
# The source lines are the machine's own binary lines with deb-src in place of deb.
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "adding the source packages of apt's own lines (/etc/apt/sources.list.d/marvenko-deb-src.*)"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types: *deb$/Types: deb-src/' "$f" && echo
  done | $as_root tee /etc/apt/sources.list.d/marvenko-deb-src.sources >/dev/null
  lines=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | sed -n 's/^deb \(.*\)/deb-src \1/p')
  [ -z "$lines" ] || echo "$lines" | $as_root tee /etc/apt/sources.list.d/marvenko-deb-src.list >/dev/null
  $as_root apt-get update -qq
fi
packages="cmake g++ googletest libgtest-dev libgmock-dev nlohmann-json3-dev libarchive-dev dpkg-dev g++-mingw-w64-x86-64
g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 wine wine64 xvfb xauth xdotool
imagemagick zip libstb-dev clang libclang-rt-14-dev qemu-user-static wine32:i386 time make e2fsprogs"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
# The 32-bit wine (for the smoke run of the i686 release under emulation) is an i386 package.
case "$missing" in
  *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || $as_root dpkg --add-architecture i386 ;;
esac
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing >/dev/null
