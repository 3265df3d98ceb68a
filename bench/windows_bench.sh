#!/usr/bin/env bash
# Vantroo for Windows under Wine: key press to folder handler, memory, idle
# wake-ups (bench/README.md). Builds build-win64 first when needed.
#   VANTROO_BENCH_PRESSES (40), VANTROO_BENCH_IDLE (30 s) change the run.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -f build-win64/CMakeCache.txt ]] || cmake -S . -B build-win64 \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build build-win64 -j"$(nproc)" --target win_bench
export VANTROO_WINEPREFIX="${VANTROO_WINEPREFIX:-$PWD/build-win64/wineprefix}"
export VANTROO_EXE=$PWD/build-win64/vantroo.exe
export VANTROO_RECORDER=$PWD/build-win64/tests/windows/explore_recorder.exe
export VANTROO_BARE_TRAY=$PWD/build-win64/bench/windows/bare_tray_win.exe
export VANTROO_WINE_TIMEOUT=900
tests/windows/wine-run.sh build-win64/bench/windows/win_bench.exe
