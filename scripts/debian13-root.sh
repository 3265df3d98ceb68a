#!/usr/bin/env bash
# The Debian 13 (trixie) root of the newest desktops' tests: GNOME 48,
# Plasma 6.3, portal 1.20, Qt 6.8. See scripts/debian-root.sh.
#
#   scripts/debian13-root.sh build|exec CMD...|shell|path|packages
exec "$(dirname "$0")/debian-root.sh" trixie "$@"
