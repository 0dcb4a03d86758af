#!/bin/sh
# The model check from the outside: `marvenko inspect` on files the tool makes and on the game's own
# (../shared/reference, where it is there), each whole and cut short; `marvenko check` and `build`
# on a manifest whose model is cut short; `marvenko install` of an installer built whole, then with
# its model cut, into a game folder compared byte for byte.
# usage: model-files.sh MARVENKO SOURCE_DIR
set -u
tool=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=$((fail + 1)); }

# Made files read whole; cut, they are reported cut short where the copy ends, with status 1.
for f in car.dff car.txd car.col; do
  "$tool" fake-model "$work/$f" --size 3000 --label "model-files $f" || bad "no $f"
  "$tool" inspect "$work/$f" --json >"$work/$f.json" || bad "$f: inspect says it is not whole"
  grep -q '"state": "complete"' "$work/$f.json" || bad "$f is not complete"
  head -c 2000 "$work/$f" >"$work/cut-$f"
  if "$tool" inspect "$work/cut-$f" >"$work/cut.out"; then bad "cut $f: status 0"; fi
  grep -q "cut short: the file ends at byte 2000" "$work/cut.out" || { bad "cut $f: no place"; cat "$work/cut.out"; }
done

# A readme named as a model is no RenderWare file, whatever its bytes 8 to 11 would read as.
printf 'GTA car mod readme.\r\nPut the files into gta3.img.\r\n' >"$work/readme.dff"
if "$tool" inspect "$work/readme.dff" >"$work/readme.out"; then bad "readme: status 0"; fi
grep -q "error: not a model (a clump): it holds text" "$work/readme.out" || { bad "readme: not told as text"; cat "$work/readme.out"; }

# The game's own models, where they are on this machine.
img="$src/../shared/reference/img-samples/veh_mods.img"
if [ -f "$img" ]; then
  for name in exh_a_l.dff wheel_or1.dff veh_mods.col; do
    "$tool" img get "$img" "$name" "$work/$name" || bad "no $name in the archive"
    "$tool" inspect "$work/$name" --json >"$work/$name.json" || bad "$name: inspect found an error"
    grep -q '"state": "complete"' "$work/$name.json" || bad "$name is not complete"
  done
  grep -q '"stamp": "0x1803FFFF"' "$work/exh_a_l.dff.json" || bad "exh_a_l.dff does not carry San Andreas' stamp"
else
  echo "model-files: the game's reference files are not on this machine; only made files are tried"
fi

# A manifest whose model is cut short: check and build refuse it.
mkdir -p "$work/mod/files"
cp "$work/car.txd" "$work/mod/files/admiral.txd"
cp "$work/cut-car.dff" "$work/mod/files/admiral.dff"
cat >"$work/mod/mod.json" <<'JSON'
{"mod_name": "Model files", "model_name": "Admiral",
 "img_imports": [{"archive": "models\\gta3.img", "name": "admiral.dff", "file": "files/admiral.dff"},
                 {"archive": "models\\gta3.img", "name": "admiral.txd", "file": "files/admiral.txd"}]}
JSON
if "$tool" check "$work/mod/mod.json" >"$work/check.out"; then bad "check: status 0 for a cut model"; fi
grep -q 'error: img_imports\[0\].file: "admiral.dff": cut short' "$work/check.out" || { bad "check: no finding"; cat "$work/check.out"; }
# A stand-in stub: the marker, game 2, and its own length (64) as the package offset.
{ printf 'MZ stub '; printf 'MARVENKO-STUB\000\000\000'; printf '\002\000\000\000\100\000\000\000'; printf '%32s' ''; } >"$work/stub.exe"
if "$tool" build --stub "$work/stub.exe" --manifest "$work/mod/mod.json" -o "$work/cut.exe" >"$work/build.out" 2>&1; then
  bad "build: an installer with a cut model was built"
fi

# Built whole, then its model cut inside the installer: install refuses it and changes nothing.
cp "$work/car.dff" "$work/mod/files/admiral.dff"
"$tool" build --stub "$work/stub.exe" --manifest "$work/mod/mod.json" -o "$work/whole.exe" >/dev/null 2>&1 || bad "build of the whole mod"
python3 - "$work/whole.exe" "$work/broken.exe" <<'PY' || bad "no broken installer"
import re, sys
data = bytearray(open(sys.argv[1], "rb").read())
# The model's clump (its header: type 0x10, size, San Andreas' stamp) holds a struct first that now
# claims one byte more than it has. (The clump's own size the game does not read.)
clump = re.search(rb"\x10\x00\x00\x00....\xff\xff\x03\x18", bytes(data), re.S).start()
size = int.from_bytes(data[clump + 16:clump + 20], "little")
data[clump + 16:clump + 20] = (size + 1).to_bytes(4, "little")
open(sys.argv[2], "wb").write(data)
PY
mkdir -p "$work/home" "$work/temp"
"$tool" fake-game "$work/game" >/dev/null || bad "no fake game"
export HOME="$work/home" TMPDIR="$work/temp" XDG_DATA_HOME="$work/home/share"
state() { (cd "$work" && find game home temp -exec sh -c 'if [ -f "$1" ]; then sha256sum "$1"; else echo "$1/"; fi' _ {} \; | LC_ALL=C sort); }
before=$(state)
if "$tool" install "$work/broken.exe" --game "$work/game" --language en >"$work/install.out" 2>&1; then
  bad "install: an installer with a broken model was installed"
fi
grep -q '"admiral.dff"' "$work/install.out" || { bad "install: the message names no file"; cat "$work/install.out"; }
[ "$(state)" = "$before" ] || bad "install: the game folder changed"
"$tool" install "$work/whole.exe" --game "$work/game" >/dev/null 2>&1 || bad "install: the whole mod was refused"

[ "$fail" -eq 0 ] && echo "model files: every check passed"
[ "$fail" -eq 0 ]
