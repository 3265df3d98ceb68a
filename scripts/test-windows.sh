#!/usr/bin/env bash
# Builds Vantroo for Windows, 64-bit (x86_64) and 32-bit (i686), with
# mingw-w64, and runs the Windows tests under Wine: unit, services, views,
# tray, system and fault tests of the real vantroo.exe. The 64-bit suite
# always runs, through Wine's 64-bit loader; the 32-bit suite runs too where
# this machine runs 32-bit code (32-bit Wine is then installed), in a 64-bit
# prefix as on a 64-bit Windows. Where it cannot, the i686 build is checked
# without running it: no compiler warning, a 32-bit GUI executable that
# imports only DLLs every Windows since 7 has.
#
#   scripts/test-windows.sh [CTEST ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
[[ "${VANTROO_DEPS_INSTALLED:-0}" == 1 ]] || scripts/install-deps.sh windows

prefixes=()
stop_wine() {
  for prefix in "${prefixes[@]}"; do
    WINEPREFIX="$prefix" timeout 30 wineserver -k </dev/null >/dev/null 2>&1 || true
  done
}
trap stop_wine EXIT

# Configures and builds one architecture; the compiler's warnings are kept in
# the build folder's warnings.log.
build() {
  local arch=$1 folder=$2 tests=$3
  cmake -S . -B "$folder" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVANTROO_BUILD_TESTS="$tests"
  cmake --build "$folder" -j"$(nproc)" 2>&1 | tee "$folder/build.log"
  grep -E "(warning|Warning):" "$folder/build.log" | grep -v "^/usr/src/googletest" >"$folder/warnings.log" || true
}

# Runs one architecture's suite with its own prefix and Wine loader.
run_suite() {
  local folder=$1 loader=$2
  shift 2
  export VANTROO_WINEPREFIX="$PWD/$folder/wineprefix"
  export VANTROO_WINE_LOADER="$loader"
  prefixes+=("$VANTROO_WINEPREFIX")
  find "$folder" -type d -name test-results -prune -exec rm -rf {} +
  local status=0
  (cd "$folder" && ctest --output-on-failure -j2 "$@") || status=$?
  list_skipped "$folder"
  return $status
}

# Every case the suite skipped, with its reason: ctest shows a program whose
# cases skipped as passed, and brief output names none of them.
list_skipped() {
  python3 - "$1" <<'EOF'
import sys, xml.etree.ElementTree as ET
from pathlib import Path
skipped = []
for path in sorted(Path(sys.argv[1]).rglob("test-results/*.xml")):
    for case in ET.parse(path).iter("testcase"):
        mark = case.find("skipped")
        if mark is not None:
            reason = (mark.get("message") or "").strip().splitlines()
            skipped.append("{}: {}.{}: {}".format(path.stem, case.get("classname"), case.get("name"),
                                                  reason[-1] if reason else ""))
print("test-windows: {} case(s) skipped in {}{}".format(len(skipped), sys.argv[1], ":" if skipped else "."))
for line in skipped:
    print("  " + line)
EOF
}

build x86_64 build-win64 ON
run_suite build-win64 /usr/lib/wine/wine64 "$@"

if ! i386_error=$(scripts/can-run-i386.sh 2>&1); then
  reason="this machine cannot run 32-bit programs (${i386_error:-the probe failed})"
elif [[ ! -x /usr/lib/wine/wine ]]; then
  reason="32-bit Wine (wine32:i386) is not installed; scripts/install-deps.sh windows adds it"
else
  reason=""
fi
if [[ -n $reason ]]; then
  echo "test-windows: the i686 build is compiled and checked, not run: $reason."
fi
build i686 build-win32 "$([[ -z $reason ]] && echo ON || echo OFF)"
status=0
if [[ -s build-win32/warnings.log ]]; then
  echo "test-windows: the i686 build has compiler warnings:" >&2
  cat build-win32/warnings.log >&2
  status=1
fi
tests/windows/check-pe.sh build-win32/vantroo.exe i686 || status=1
if [[ -z $reason ]]; then
  run_suite build-win32 /usr/lib/wine/wine "$@" || status=1
fi
exit $status
