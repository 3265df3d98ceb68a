#!/usr/bin/env bash
# Builds Vantroo for Windows, 64-bit (x86_64) and 32-bit (i686), with
# mingw-w64, and runs the Windows tests of the 64-bit build under Wine:
# the core's unit tests, the Windows services and the real vantroo.exe.
# The 32-bit build is compiled only: running it would need 32-bit Wine.
#
#   scripts/test-windows.sh [CTEST ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
[[ "${VANTROO_DEPS_INSTALLED:-0}" == 1 ]] || scripts/install-deps.sh windows

# One Wine prefix for the whole run, inside the build folder.
export VANTROO_WINEPREFIX="${VANTROO_WINEPREFIX:-$PWD/build-win64/wineprefix}"
stop_wine() {
  WINEPREFIX="$VANTROO_WINEPREFIX" timeout 30 wineserver -k </dev/null >/dev/null 2>&1 || true
}
trap stop_wine EXIT

cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVANTROO_BUILD_TESTS=ON
cmake --build build-win64 -j"$(nproc)"
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVANTROO_BUILD_TESTS=OFF
cmake --build build-win32 -j"$(nproc)"

cd build-win64
ctest --output-on-failure -j2 "$@"
