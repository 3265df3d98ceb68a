#!/usr/bin/env bash
# Installs, from Debian's packages, whatever building (and with --test,
# testing) Vantroo needs and is missing. Needs root (or sudo).
set -euo pipefail

build_packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-xkb-dev
  libicu-dev libglib2.0-dev
  xdg-utils
)
test_packages=(
  googletest libgtest-dev libbenchmark-dev
  python3 xvfb xauth openbox trayer xdotool sxhkd x11-utils x11-xserver-utils x11-xkb-utils
  imagemagick dbus dbus-x11 desktop-file-utils
  dpkg-dev binutils groff-base
)

packages=("${build_packages[@]}")
if [[ "${1:-}" == "--test" ]]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
