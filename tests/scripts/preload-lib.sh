# Shared part of the scripts that preload tests/kill/kill_at.c into the tool (POSIX sh), sourced:
#   . "$(dirname "$0")/preload-lib.sh"
# require_preload TOOL LIB SCRATCH: exits 77 (skipped) unless the library is built, loads into the
# tool and sees its file changes: a static or otherwise blind build would prove nothing.
require_preload() {
  if [ ! -f "$2" ]; then
    echo "SKIP: the kill library $2 was not built"
    exit 77
  fi
  mkdir -p "$3/probe"
  MV_KILL_COUNT="$3/probe/count" LD_PRELOAD="$2" "$1" fake-game "$3/probe/game" >/dev/null 2>&1
  if [ ! -s "$3/probe/count" ]; then
    echo "SKIP: the preloaded library does not reach $1 (statically linked, or LD_PRELOAD is not honoured)"
    exit 77
  fi
  if [ "$(cat "$3/probe/count")" -eq 0 ]; then
    echo "FAIL: the library is loaded but saw none of the tool's file changes: does it still change files through libc?"
    exit 1
  fi
  rm -rf "$3/probe"
}

# A stand-in for the Windows stub: the marker, game 2, and its own length (64) as the package offset.
write_stub() { # FILE
  { printf 'MZ stub '; printf 'MARVENKO-STUB\000\000\000'; printf '\002\000\000\000\100\000\000\000'; printf '%32s' ''; } >"$1"
}

# Every file with its checksum and every entry with its type and mode, as "PATH<TAB>what", relative
# to the folder given.
tab=$(printf '\t')
state() { # FOLDER
  (cd "$1" && {
    find . -type f -exec sha256sum {} + | sed "s/^\([0-9a-f]*\)  \(.*\)\$/\2${tab}sha256 \1/"
    find . -printf "%p${tab}%y %m\\n"
  } | LC_ALL=C sort)
}
