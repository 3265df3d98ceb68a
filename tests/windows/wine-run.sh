#!/usr/bin/env bash
# Runs a Windows program under Wine for the tests: ctest's emulator for the
# cross-built test programs, and the scripts' way to start anything in Wine.
#
#   wine-run.sh PROGRAM.exe [ARG...]
#
# One private prefix (VANTROO_WINEPREFIX, default /tmp/vantroo-wine-$UID) is
# made on first use: a 64-bit prefix, null graphics driver, no Mono or Gecko.
# Wine's background processes keep the streams they inherit, so they are
# started here with all three redirected, and the program's own output goes
# through files: nothing that outlives the program holds a pipe of ctest's
# open.
#
# Everything goes through Wine's 64-bit loader (VANTROO_WINE_LOADER chooses
# another for the programs): once 32-bit Wine is installed, `wine` takes the
# 32-bit loader, which fails everything on a machine that runs no 32-bit
# code. The 64-bit loader hands a 32-bit program to the 32-bit one.
set -uo pipefail

export WINEPREFIX="${VANTROO_WINEPREFIX:-/tmp/vantroo-wine-$(id -u)}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG="${VANTROO_WINE_LANG:-C.UTF-8}"
# Windows programs never need the session bus; a Wine that looked for one
# could leave a daemon behind.
export DBUS_SESSION_BUS_ADDRESS="disabled:"
# The null driver unless a test asks for X11 (the tray needs a real one).
driver="${VANTROO_WINE_DRIVER:-null}"
wine64=/usr/lib/wine/wine64
[[ -x $wine64 ]] || wine64=$(command -v wine)
export WINELOADER="${VANTROO_WINE_LOADER:-$wine64}"
timeout_seconds="${VANTROO_WINE_TIMEOUT:-600}"

mkdir -p "$(dirname "$WINEPREFIX")"
# Runs a set-up step with every stream redirected and without the lock's
# descriptor: a wineserver that kept it would hold the lock while it lives.
quiet() {
  local seconds=$1
  shift
  timeout "$seconds" "$@" </dev/null >/dev/null 2>&1 9>&-
}
(
  flock 9
  if [[ ! -f "$WINEPREFIX/.vantroo-ready" ]]; then
    rm -rf "$WINEPREFIX"
    quiet 300 "$wine64" wineboot.exe -i || { echo "wine-run: wineboot failed" >&2; exit 70; }
    quiet 60 "$wine64" reg.exe add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
    quiet 60 wineserver -w
    quiet 30 wineserver -k
    touch "$WINEPREFIX/.vantroo-ready"
    echo null >"$WINEPREFIX/.vantroo-driver"
  fi
  # The driver is read when a prefix's processes start: switching it means
  # ending them first.
  if [[ "$(cat "$WINEPREFIX/.vantroo-driver" 2>/dev/null)" != "$driver" ]]; then
    quiet 30 wineserver -k
    quiet 60 "$wine64" reg.exe add 'HKCU\Software\Wine\Drivers' /v Graphics /d "$driver" /f
    quiet 30 wineserver -k
    echo "$driver" >"$WINEPREFIX/.vantroo-driver"
  fi
  # A server that stays a while between programs saves its start-up each
  # time; it fails harmlessly when one runs already.
  quiet 30 wineserver -p 30 || true
) 9>"$WINEPREFIX.lock" || exit $?

output="$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX")"
trap 'rm -rf "$output"' EXIT
timeout --kill-after=10 "$timeout_seconds" "$WINELOADER" "$@" </dev/null >"$output/out" 2>"$output/err"
status=$?
cat "$output/out"
cat "$output/err" >&2
[[ $status -eq 124 ]] && echo "wine-run: $1 did not end within ${timeout_seconds}s" >&2
exit $status
