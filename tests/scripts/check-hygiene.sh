#!/bin/sh
# Checks what every Windows build of the installer and the studio must carry: its manifest runs it as the invoking
# user (no elevation prompt, and Windows' guess that a program named like an installer needs
# administrator rights is off) and declares it DPI-aware, and the program narrows its DLL search
# at start (it looks the function up by name, so the name stands in the file).
# usage: check-hygiene.sh EXE...
status=0
for exe in "$@"; do
  [ -f "$exe" ] || { echo "missing: $exe"; status=1; continue; }
  for needle in 'level="asInvoker"' '<dpiAware' 'SetDefaultDllDirectories'; do
    if ! grep -aqF -- "$needle" "$exe"; then
      echo "$exe: no $needle"
      status=1
    fi
  done
  [ $status -eq 0 ] && echo "$exe: manifest asInvoker and DPI-aware, DLL search narrowed"
done
exit $status
