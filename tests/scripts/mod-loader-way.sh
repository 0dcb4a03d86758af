#!/bin/sh
# The Mod Loader way through the real tool, run as a process:
#  - `marvenko fake-game --help` answers with the usage and makes nothing;
#  - a package whose settings lines are laid out as authors write them (upper-case class, reals
#    without a digit before the point, colour pairs run together, upper-case part names) installed
#    with `--modloader yes` writes each line in the layout Mod Loader's readers take, and leaves the
#    game's own files alone;
#  - Mod Loader's own modloader.ini set to ignore all mods (its comment kept after the value), and a
#    colour line that cannot be said as pairs, are refused with the reason and nothing changed;
#  - installed into the game's files where another mod holds an infernus.dff and a readme line for
#    the Infernus: `check --game` and `install` name both, and the installation goes on.
#
# usage: mod-loader-way.sh MARVENKO
set -u
tool=$1
case $tool in /*) ;; *) tool=$(pwd)/$tool ;; esac
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export HOME="$root/home" TMPDIR="$root/temp"
mkdir -p "$HOME" "$TMPDIR" "$root/work"

# ---- a question is not a folder ----
cd "$root/work" || fail "no work folder"
"$tool" fake-game --help >help.out 2>&1 || fail "fake-game --help ended with an error: $(cat help.out)"
grep -q "usage: marvenko fake-game DIR" help.out || fail "fake-game --help printed no usage: $(cat help.out)"
"$tool" fake-game -x >/dev/null 2>&1 && fail "fake-game took an unknown option for a folder"
[ -z "$(ls -A "$root/work" | grep -v '^help.out$')" ] || fail "fake-game --help or -x made: $(ls -A "$root/work")"
cd "$root" || fail "no root"

# ---- the installer ----
mkdir -p "$root/fixture/files"
"$tool" fake-model "$root/fixture/files/infernus.dff" --label "the layouts model" >/dev/null || fail "no model file"
# A stand-in for the Windows stub: the marker, game 2, and its own length (64) as the package offset.
. "$(dirname "$0")/preload-lib.sh"
write_stub "$root/fixture/stub.exe"
handling='1400.0 2725.3 1.5 0.0 0.0 -.25 70 .70,.8,.50 5 240.0 30.0 10.0 4 P 11.0 .51 0 30.0 1.2 .19 0.0 .25 -.10 .5 .4 .37 .72 95000 40002004 C04000 1 1 1'
build() { # NAME COLOURS
  cat >"$root/fixture/$1.json" <<EOF
{
  "mod_name": "$1",
  "description": "Settings lines as authors write them.",
  "model_name": "Infernus",
  "author": "Marvenko tests",
  "img_imports": [
    {"archive": "models\\\\gta3.img", "name": "infernus.dff", "file": "files/infernus.dff"}
  ],
  "settings_lines": [
    {"file_type": "vehicles.ide", "text": "null, EXECUTIVE, 5, 0, 0, -1, .7, .7, 0"},
    {"file_type": "handling.cfg", "text": "$handling"},
    {"file_type": "carcols.dat", "text": "$2"},
    {"file_type": "carmods.dat", "text": "NTO_B_L,nto_b_s"}
  ]
}
EOF
  "$tool" build --stub "$root/fixture/stub.exe" --manifest "$root/fixture/$1.json" -o "$root/$1.exe" >"$root/build.out" 2>&1 ||
    fail "the installer $1 was not built: $(cat "$root/build.out")"
}
build Layouts '12,1,64,1'
build Odd '12,1,64'

tab=$(printf '\t')
state() { (cd "$1" && find . -type f -exec sha256sum {} + | LC_ALL=C sort && find . | LC_ALL=C sort); }

# ---- installed as a Mod Loader mod ----
"$tool" fake-game "$root/game" --mod-loader >/dev/null || fail "no fake game"
cp -r "$root/game/data" "$root/stock-data"
"$tool" install "$root/Layouts.exe" --game "$root/game" --modloader yes --language en >"$root/install.out" 2>&1 ||
  fail "the installation as a Mod Loader mod failed: $(cat "$root/install.out")"
readme="$root/game/modloader/Layouts/Layouts.txt"
[ -f "$readme" ] || fail "no text file of data lines: $(ls -R "$root/game/modloader")"
printf '%s\r\n' \
  '411, infernus, infernus, car, INFERNUS, INFERNU, null, executive, 5, 0, 0, -1, 0.7, 0.7, 0' \
  'INFERNUS 1400.0 2725.3 1.5 0.0 0.0 -0.25 70 0.70 0.8 0.50 5 240.0 30.0 10.0 4 P 11.0 0.51 0 30.0 1.2 0.19 0.0 0.25 -0.10 0.5 0.4 0.37 0.72 95000 40002004 C04000 1 1 1' \
  'infernus, 12,1, 64,1' \
  'infernus, nto_b_l, nto_b_s' >"$root/want.txt"
cmp -s "$readme" "$root/want.txt" || fail "the data lines are not the ones Mod Loader takes:
$(cat -A "$readme")"
cmp -s "$root/game/modloader/Layouts/gta3.img/infernus.dff" "$root/fixture/files/infernus.dff" || fail "the model is not in gta3.img\\"
diff -r "$root/stock-data" "$root/game/data" >/dev/null || fail "the game's data files changed"
echo "the text file of data lines:"
sed 's/\r$//; s/^/  /' "$readme"

# ---- refused, nothing changed ----
refused() { # WHAT INSTALLER SAYS
  before=$(state "$root/game")
  if "$tool" install "$root/$2.exe" --game "$root/game" --modloader yes --language en >"$root/refused.out" 2>&1; then
    fail "$1: installed as a Mod Loader mod"
  fi
  grep -q "$3" "$root/refused.out" || fail "$1: the refusal does not say \"$3\": $(cat "$root/refused.out")"
  [ "$(state "$root/game")" = "$before" ] || fail "$1: the game folder changed"
  printf '%s: %s\n' "$1" "$(tail -n 1 "$root/refused.out")"
}
rm -rf "$root/game"
"$tool" fake-game "$root/game" --mod-loader >/dev/null || fail "no fake game"
grep -q "IgnoreAllMods = false ;" "$root/game/modloader/modloader.ini" || fail "the fake game's modloader.ini has no comment after its values"
sed -i 's/IgnoreAllMods = false ;/IgnoreAllMods = true ;/' "$root/game/modloader/modloader.ini"
refused "modloader.ini ignores all mods" Layouts "IgnoreAllMods = true"
sed -i 's/IgnoreAllMods = true ;/IgnoreAllMods = false ;/' "$root/game/modloader/modloader.ini"
refused "three colours for a car" Odd "carcols.dat"

# ---- other mods hide an installation into the game's files ----
rm -rf "$root/game"
"$tool" fake-game "$root/game" --mod-loader >/dev/null || fail "no fake game"
mkdir -p "$root/game/modloader/Other Mod/cars" "$root/game/modloader/Quiet"
printf 'their model' >"$root/game/modloader/Other Mod/cars/infernus.dff"
printf 'Handling for the Infernus:\r\nINFERNUS 1400.0 2725.3 1.5 0.0 0.0 -0.25 70 0.70 0.8 0.50 5 240.0 30.0 10.0 4 P 11.0 0.51 0 30.0 1.2 0.19 0.0 0.25 -0.10 0.5 0.4 0.37 0.72 95000 40002004 C04000 1 1 1\r\n' \
  >"$root/game/modloader/Other Mod/readme.txt"
printf 'nothing for the Infernus\r\n' >"$root/game/modloader/Quiet/readme.txt"
"$tool" check "$root/fixture/Layouts.json" --game "$root/game" >"$root/check.out" 2>&1
grep -q 'Other Mod\\cars\\infernus.dff hides infernus.dff' "$root/check.out" || fail "check names no loose model: $(cat "$root/check.out")"
grep -q 'Other Mod\\readme.txt hides handling.cfg: INFERNUS' "$root/check.out" || fail "check names no readme line: $(cat "$root/check.out")"
grep -q 'Quiet' "$root/check.out" && fail "check names a mod that hides nothing: $(cat "$root/check.out")"
echo "check --game:"
grep 'game:' "$root/check.out" | sed 's/^/  /'
"$tool" install "$root/Layouts.exe" --game "$root/game" --modloader no --language en >"$root/install.out" 2>&1 ||
  fail "the installation into the game's files failed: $(cat "$root/install.out")"
grep -q 'warning: Mod Loader: .*Other Mod\\cars\\infernus.dff: infernus.dff' "$root/install.out" || fail "install warned of no loose model: $(cat "$root/install.out")"
grep -q 'warning: Mod Loader: .*Other Mod\\readme.txt: handling.cfg: INFERNUS' "$root/install.out" || fail "install warned of no readme line: $(cat "$root/install.out")"
grep -q '^INFERNUS.*1400.0 2725.3' "$root/game/data/handling.cfg" || fail "the installation did not go on"
echo "install:"
grep 'warning' "$root/install.out" | sed 's/^/  /'
echo "PASS"
