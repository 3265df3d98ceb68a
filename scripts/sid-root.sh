#!/usr/bin/env bash
# The Debian sid root of the desktops of late 2026: GNOME 51, Plasma 6.7,
# portal 1.22, Qt 6.11, sway 1.12, labwc. See scripts/debian-root.sh.
#
#   scripts/sid-root.sh build|exec CMD...|shell|path|packages
exec "$(dirname "$0")/debian-root.sh" sid "$@"
