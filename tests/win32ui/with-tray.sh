#!/usr/bin/env bash
# Runs a Windows test program under Wine's X11 driver on a private Xvfb with
# trayer as the notification area, in a prefix of its own (switching the
# shared prefix's driver would end the programs running in it).
#
#   with-tray.sh PROGRAM.exe [ARG...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/with-tray.XXXXXX")
export VANTROO_WINEPREFIX="${VANTROO_WINEPREFIX:-/tmp/vantroo-wine-$(id -u)}-x11"
export VANTROO_WINE_DRIVER=x11
pids=()
cleanup() {
  WINEPREFIX="$VANTROO_WINEPREFIX" timeout 30 wineserver -k </dev/null >/dev/null 2>&1
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 5 -screen 0 800x600x24 -nolisten tcp 5>"$work/display" </dev/null >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "with-tray: Xvfb did not start" >&2; exit 70; }
export DISPLAY=:$(cat "$work/display")
trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
  </dev/null >/dev/null 2>&1 &
pids+=($!)
# The tray is there once trayer has taken the selection of screen 0's tray.
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '"panel": ("panel" "trayer")' && break
  sleep 0.1
done

"$here/../windows/wine-run.sh" "$@"
