#!/bin/sh
# Installs the Debian packages the build and the tests need, only those that are missing (and GNU
# time, whose CPU and memory figures bench/install-cycle.sh prints).
set -e
packages="cmake g++ googletest libgtest-dev libgmock-dev nlohmann-json3-dev g++-mingw-w64-x86-64
g++-mingw-w64-i686 binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 wine wine64 xvfb xauth xdotool
imagemagick zip libstb-dev clang libclang-rt-14-dev qemu-user-static wine32:i386 time"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
as_root=""
[ "$(id -u)" = 0 ] || as_root="sudo"
# The 32-bit wine (for the smoke run of the i686 release under emulation) is an i386 package.
case "$missing" in
  *:i386*) dpkg --print-foreign-architectures | grep -qx i386 || $as_root dpkg --add-architecture i386 ;;
esac
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing >/dev/null
