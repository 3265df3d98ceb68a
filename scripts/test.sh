#!/usr/bin/env bash
# Installs what is missing, builds Vantroo with its tests and runs them all.
#
#   scripts/test.sh [CTEST ARGS...]   e.g. -R unit.KeyStatus (see docs/testing.md)
# The build is for /usr, where the Debian package installs too.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ "${VANTROO_DEPS_INSTALLED:-0}" == 1 ]] || scripts/install-deps.sh build test package windows wayland
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTROO_BUILD_TESTS=ON \
  -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j2 "$@"
# The Windows build, cross-compiled, and its tests under Wine; the same
# ctest arguments (a filter such as -R KeyStatus) go to its suite too.
cd ..
scripts/test-windows.sh "$@"
