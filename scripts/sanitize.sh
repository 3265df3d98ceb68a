#!/usr/bin/env bash
# Builds Vantroo with AddressSanitizer and UndefinedBehaviorSanitizer (gcc)
# and runs the unit, platform and widget tests under them, leak checking on.
#
#   scripts/sanitize.sh [extra ctest arguments]
#
# Build folder: $VANTROO_ASAN_BUILD (default: build-asan in the repository).
# The system and fault tests (labels "system" and "fault") start the real
# program many times and are covered by scripts/test.sh; set
# VANTROO_ASAN_SYSTEM=1 to run them here too.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${VANTROO_ASAN_BUILD:-$root/build-asan}

[[ "${VANTROO_DEPS_INSTALLED:-0}" == 1 ]] || scripts/install-deps.sh build test wayland

mkdir -p "$build"
# Leaks allocated inside libraries that Vantroo does not build. A suppression
# matches any frame of the allocation's stack, so only libraries that never
# call back into Vantroo's code are listed: Qt and GLib run the event loop
# that calls every slot of Vantroo, and suppressing them would hide our own
# leaks. docs/RELIABILITY.md says more.
cat > "$build/lsan-thirdparty.supp" <<'EOF'
# fontconfig keeps its configuration and caches for the life of the process.
leak:libfontconfig.so
leak:libfreetype.so
# xkbcommon keymaps compiled for Qt's xcb platform plugin.
leak:libxkbcommon.so
# libdbus's own messages and pending calls, left to the process's end when
# the application quits while a D-Bus call waits; allocated and owned inside
# libdbus (Qt's D-Bus thread drives it), never by Vantroo's code.
leak:libdbus-1.so
EOF

export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$build/lsan-thirdparty.supp:print_suppressions=0"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVANTROO_SANITIZE=ON \
      -DVANTROO_BUILD_TESTS=ON -DVANTROO_BUILD_BENCH=OFF
cmake --build "$build" -j2

exclude=(-LE 'system|fault')
[[ "${VANTROO_ASAN_SYSTEM:-0}" == 1 ]] && exclude=()
cd "$build"
ctest --output-on-failure -j2 "${exclude[@]}" "$@"
