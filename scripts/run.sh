#!/usr/bin/env bash
# Installs what is missing, builds Vantroo and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTROO_BUILD_TESTS=OFF -DVANTROO_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)"
exec build/vantroo "$@"
