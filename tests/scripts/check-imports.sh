#!/bin/sh
# Fails when a Windows executable imports a DLL that is not part of Windows itself.
objdump=$1; shift
allowed='^(kernel32|user32|gdi32|gdiplus|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|uxtheme|msvcrt|shlwapi|ws2_32|version|api-ms-win-.*)\.dll$'
status=0
for exe in "$@"; do
  [ -f "$exe" ] || { echo "missing: $exe"; status=1; continue; }
  dlls=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$dlls" ] || { echo "$exe: no import table found"; status=1; continue; }
  for dll in $dlls; do
    if ! echo "$dll" | grep -Eq "$allowed"; then
      echo "$exe imports $dll, which is not a Windows system DLL"
      status=1
    fi
  done
  echo "$exe imports: $(echo $dlls)"
done
exit $status
