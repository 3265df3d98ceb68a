#!/usr/bin/env bash
# Vantroo on GNOME 48 and Plasma 6.3 in the Debian 13 root; see
# scripts/test-debian-root.sh.
#
#   scripts/test-debian13.sh [TEST...]     e.g. test_plasma6 test_gnome48
exec "$(dirname "$0")/test-debian-root.sh" trixie "$@"
