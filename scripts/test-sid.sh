#!/usr/bin/env bash
# Vantroo on GNOME 51, Plasma 6.7, sway 1.12 and labwc in the Debian sid
# root; see scripts/test-debian-root.sh.
#
#   scripts/test-sid.sh [TEST...]          e.g. test_plasma6 test_labwc
exec "$(dirname "$0")/test-debian-root.sh" sid "$@"
