#!/usr/bin/env bash
# Runs a Windows test program with a small drive: a 4 MiB tmpfs of its own,
# mounted in the build folder and mapped as a drive letter of the Wine
# prefix, named to the program in VANTROO_SMALL_DRIVE ("T:"). Mounting needs
# root; without it the program runs all the same and VANTROO_SMALL_DRIVE_WHY
# says why there is no drive.
#
#   with-small-drive.sh PROGRAM.exe [ARG...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix="${VANTROO_WINEPREFIX:-/tmp/vantroo-wine-$(id -u)}"
mountpoint=$(mktemp -d "${TMPDIR:-/tmp}/vantroo-small-drive.XXXXXX")
letter=""
cleanup() {
  [[ -n $letter ]] && rm -f "$prefix/dosdevices/$letter"
  # Lazily: a Wine server that lingers may still hold a file of it.
  mountpoint -q "$mountpoint" && umount -l "$mountpoint"
  rmdir "$mountpoint"
}
trap cleanup EXIT

# The prefix exists once a program has run in it.
"$here/../wine-run.sh" "$1" --gtest_list_tests >/dev/null 2>&1

if [[ $(id -u) -ne 0 ]]; then
  export VANTROO_SMALL_DRIVE_WHY="mounting a small filesystem needs root"
elif ! error=$(mount -t tmpfs -o size=4m,mode=0777 vantroo-small-drive "$mountpoint" 2>&1); then
  export VANTROO_SMALL_DRIVE_WHY="mount refused: $error"
else
  for candidate in t u v w r s; do
    if [[ ! -e "$prefix/dosdevices/$candidate:" ]]; then
      letter="$candidate:"
      ln -s "$mountpoint" "$prefix/dosdevices/$letter"
      export VANTROO_SMALL_DRIVE="${letter^^}"
      break
    fi
  done
  [[ -n $letter ]] || export VANTROO_SMALL_DRIVE_WHY="no free drive letter in $prefix"
fi
"$here/../wine-run.sh" "$@"
