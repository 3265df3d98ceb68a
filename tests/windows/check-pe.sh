#!/usr/bin/env bash
# Checks a built vantroo.exe without running it: a GUI executable for the
# expected processor, whose import table names only DLLs that every Windows
# since 7 has (the program is linked statically: no compiler runtime, no
# API-set DLL) and none of the functions that appeared later, which would
# keep it from starting on an older Windows (those are looked up at run time).
#
#   check-pe.sh EXE i686|x86_64
set -euo pipefail
exe=$1
arch=$2
case $arch in
  i686) format=pei-i386 magic="010b" ;;
  x86_64) format=pei-x86-64 magic="020b" ;;
  *) echo "check-pe: unknown architecture '$arch'" >&2; exit 2 ;;
esac
objdump=$arch-w64-mingw32-objdump
headers=$("$objdump" -p "$exe")
failed=0
fail() { echo "check-pe: $exe: $*" >&2; failed=1; }

grep -q "file format $format\$" <<<"$headers" || fail "not $format"
grep -qE "^Magic[[:space:]]+$magic" <<<"$headers" || fail "optional header magic is not $magic"
grep -qE "^Subsystem[[:space:]]+00000002" <<<"$headers" || fail "subsystem is not Windows GUI (2)"

# In every Windows from 7 on, in System32 (and SysWOW64).
system_dlls="kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll ole32.dll oleaut32.dll
  comctl32.dll comdlg32.dll uxtheme.dll shlwapi.dll version.dll msvcrt.dll ws2_32.dll imm32.dll"
mapfile -t dlls < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z')
[[ ${#dlls[@]} -gt 0 ]] || fail "no import table found"
for dll in "${dlls[@]}"; do
  [[ " $(echo $system_dlls) " == *" $dll "* ]] || fail "imports $dll, which is not a system DLL of Windows 7"
done

# Imported by name, these would stop the loader on Windows 7 and 8.
later_functions="GetDpiForWindow GetDpiForSystem AdjustWindowRectExForDpi GetSystemMetricsForDpi
  SystemParametersInfoForDpi EnableNonClientDpiScaling SetProcessDpiAwarenessContext
  SetThreadDpiAwarenessContext GetThreadDpiAwarenessContext GetDpiForMonitor SetProcessDpiAwareness
  GetSystemTimePreciseAsFileTime CreateFile2 PathCchCombine PathCchAppend GetCurrentPackageId
  SetDefaultDllDirectories AddDllDirectory"
for function in $later_functions; do
  grep -qE "^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+$function\$" <<<"$headers" &&
    fail "imports $function, which Windows 7 lacks"
done

[[ $failed -eq 0 ]] && echo "check-pe: $exe: $format GUI executable, imports ${dlls[*]}"
exit $failed
