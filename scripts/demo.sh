#!/bin/sh
# The main job: builds what the demo runs (the tool, the two installer stubs and the studio) and
# makes the demo installer from the sample mod. The tests and benchmarks are the test command's to
# build (scripts/test.sh).
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
build() {  # preset target...
  preset=$1
  shift
  echo "== build $preset: $*"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" --target "$@" -- --no-print-directory >/dev/null
}
build native marvenko
build win64 installer studio
build win32 installer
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

# The studio, the window program for authors, making a new car mod on a virtual display: the
# pictures docs/authoring.md shows, taken again into build/demo/pictures.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v convert >/dev/null; then
  sh scripts/studio-pictures.sh build/demo/pictures | tail -n 2 || echo "The studio's pictures could not be taken."
fi

# The 64-bit installer opened under Wine, on a sample game folder made by the tool, with English
# stored as the language and the folder in the path box. With a display it stays open for a person
# to try; without one it runs on a virtual display, a screenshot is taken, and the exit button ends it.
game=build/demo/game
rm -rf "$game"
reference=""
[ -d ../shared/reference/gta-sa-data ] && reference="--reference ../shared/reference/gta-sa-data"
build/native/marvenko fake-game "$game" $reference >/dev/null
export WINEPREFIX="$(pwd)/build/demo/wine-prefix" WINEDEBUG=-all
# The prefix's desktop, documents and favourites stay inside build/demo: Wine links them to the
# home folder it is given, so it is given one of the demo's own, and links an earlier run made
# into the real home are replaced by plain folders. Finish with its boxes ticked then writes its
# shortcuts there, never into the home of whoever runs the demo.
mkdir -p build/demo/home/Desktop build/demo/home/Documents
export HOME="$(pwd)/build/demo/home" XDG_DESKTOP_DIR="$(pwd)/build/demo/home/Desktop" \
  XDG_DOCUMENTS_DIR="$(pwd)/build/demo/home/Documents" XDG_CONFIG_HOME="$(pwd)/build/demo/home/.config"
for link in "$WINEPREFIX"/drive_c/users/*/*; do
  [ -L "$link" ] || continue
  rm -f "$link" && mkdir -p "$link"
done
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
if [ -x /usr/lib/wine/wine64 ]; then wine=/usr/lib/wine/wine64; else wine=wine; fi
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  d=120
  while [ -e "/tmp/.X$d-lock" ]; do d=$((d + 1)); done
  Xvfb ":$d" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$d"
  sleep 1
fi
"$wine" reg add 'HKCU\Marvenko' /v language2 /t REG_SZ /d 1 /f >/dev/null 2>&1 || true
game_windows="Z:$(printf '%s' "$(pwd)/$game" | tr / '\\')"
"$wine" reg add 'HKCU\Marvenko' /v GTASAInstallPath /t REG_SZ /d "$game_windows" /f >/dev/null 2>&1 || true
echo
echo "Sample game folder: $(pwd)/$game"
if [ -z "$xvfb_pid" ]; then
  echo "Opening the installer under Wine; close it with its exit button."
  "$wine" build/demo/SampleAdmiral-win64.exe || true
else
  "$wine" build/demo/SampleAdmiral-win64.exe >/dev/null 2>&1 &
  app=$!
  i=0 win=""
  while [ -z "$win" ] && [ $i -lt 60 ]; do
    sleep 1
    win=$(xdotool search --onlyvisible --name '^Marvenko mode installer$' 2>/dev/null | head -n 1) || true
    i=$((i + 1))
  done
  if [ -n "$win" ]; then
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$win")"
    # The window alone: the README's picture (docs/window.png) is this one.
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage build/demo/installer.png
    xdotool mousemove $((X + 748)) $((Y + 28)) click 1
    echo "Opened the installer under Wine on a virtual display: build/demo/installer.png shows it."
  else
    echo "The installer's window did not appear under Wine."
  fi
  wait "$app" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
fi
