#!/usr/bin/env bash
# Installs, from Debian's packages, what the named groups need and is
# missing. Needs root (or sudo).
#
#   scripts/install-deps.sh [GROUP...]     groups: build test fuzz package windows wayland
#                                          bench debian13
#                                          (default: build)
#   scripts/install-deps.sh --list GROUP...  print the groups' packages, install nothing
#
# The other scripts call it once each; with VANTROO_DEPS_INSTALLED=1 in the
# environment they leave it out (.ci/run installs every group up front).
set -euo pipefail

declare -A groups
groups[build]="build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-xkb-dev
  libicu-dev libglib2.0-dev
  xdg-utils"
groups[test]="googletest libgtest-dev libbenchmark-dev
  python3 xvfb xauth openbox trayer xdotool xclip sxhkd x11-utils x11-xserver-utils x11-xkb-utils
  imagemagick dbus dbus-x11 desktop-file-utils
  haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils systemd
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  python3-gi gir1.2-gtk-3.0 gir1.2-gtk-4.0"
groups[fuzz]="clang libclang-rt-14-dev"
groups[package]="dpkg-dev binutils groff-base lintian appstream"
# The Windows build: mingw-w64 with the posix thread model, GoogleTest's
# sources, 64-bit Wine for the tests, Xvfb and a tray for the tray icon, NSIS
# for the installer; Wine's own fonts (Tahoma, Marlett), without which Wine
# draws its windows in other fonts.
groups[windows]="cmake g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest
  wine wine64 fonts-wine xvfb xauth trayer x11-utils imagemagick nsis"
# Global shortcuts on Wayland: the portal's front end and KDE's back end and
# compositor, headless, with KWin's fake-input protocol to press keys; sway,
# headless, with a virtual keyboard (wtype) to press keys; GNOME Shell and
# gsd-media-keys, headless, for GNOME's custom shortcuts.
groups[wayland]="xdg-desktop-portal xdg-desktop-portal-kde kwin-wayland
  plasma-wayland-protocols libwayland-dev dbus-user-session sway wtype
  gnome-shell gnome-settings-daemon"
# The peers and tools of the benchmarks in bench/, run by hand (with test);
# Thunar: a real file manager's window beside a dialog taken to a folder.
groups[bench]="xbindkeys strace thunar"
# The Debian 13 and sid roots of the newer desktops' tests (scripts/debian-root.sh).
groups[debian13]="debootstrap"

list_only=0
if [[ ${1:-} == --list ]]; then
  list_only=1
  shift
fi

selected=("$@")
[[ ${#selected[@]} -eq 0 ]] && selected=(build)

packages=()
for group in "${selected[@]}"; do
  if [[ -z "${groups[$group]+set}" ]]; then
    echo "install-deps: unknown group '$group' (known: ${!groups[*]})" >&2
    exit 2
  fi
  read -r -a list <<<"$(echo ${groups[$group]})"
  packages+=("${list[@]}")
done
if [[ $list_only -eq 1 ]]; then
  echo "${packages[@]}"
  exit 0
fi

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

# 32-bit Wine, for the tests of the 32-bit (i686) Windows build, only where
# this machine runs 32-bit code: elsewhere `wine` would take its 32-bit
# loader and every Wine call would fail. It upgrades many base packages to
# match, so it comes in here, before anything is built.
wine32=0
if [[ " ${selected[*]} " == *" windows "* ]] && ! installed wine32:i386; then
  if reason=$("$(dirname "$0")/can-run-i386.sh" 2>&1); then
    wine32=1
  else
    echo "install-deps: no 32-bit Wine: this machine cannot run 32-bit programs (${reason:-probe failed})."
  fi
fi
[[ ${#missing[@]} -eq 0 && $wine32 -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
if [[ $wine32 -eq 1 ]]; then
  "${sudo[@]}" dpkg --add-architecture i386
  missing+=(wine32:i386)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
# Another install under way (a desktop's updater, another script) is waited for.
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
  -o DPkg::Lock::Timeout=900 "${missing[@]}"
