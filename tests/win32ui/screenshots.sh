#!/usr/bin/env bash
# Pictures of the Win32 views under Wine's X11 driver on Xvfb, with trayer as
# the tray: the three pages, the shortcut dialog and the tray menu, written
# to docs/windows-*.png (or OUT_DIR).
#
#   tests/win32ui/screenshots.sh BUILD_DIR [OUT_DIR [DPI]]   (BUILD_DIR: a Windows build, e.g. build-win64)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:?usage: screenshots.sh BUILD_DIR}")
out=${2:-docs}
dpi=${3:-96}
showcase="$build/tests/win32ui/win32ui_showcase.exe"
[[ -f $showcase ]] || { echo "no $showcase: build the target win32ui_showcase" >&2; exit 1; }

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
export DBUS_SESSION_BUS_ADDRESS=disabled:
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  timeout 30 wineserver -k </dev/null >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
  --transparent false --tint 0xdddddd </dev/null >/dev/null 2>&1 &
pids+=($!)

timeout 120 wine wineboot -i </dev/null >/dev/null 2>&1
wineserver -p 5 </dev/null >/dev/null 2>&1 || true
# Windows draws its own title bars here, as it does on Windows.
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
  </dev/null >/dev/null 2>&1
# Wine's Tahoma and Marlett (the title bar's buttons), which this Wine does
# not find in its own data folder.
for font in tahoma tahomabd marlett; do
  [[ -f /usr/share/wine/fonts/$font.ttf ]] && cp /usr/share/wine/fonts/$font.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
done

# Waits until the showcase's main window is on the screen and painted.
wait_window() {
  for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Orbelle Vantroo"' && { sleep 1.5; return 0; }
    sleep 0.2
  done
  echo "the window did not appear" >&2
  return 1
}
# The main window's frame: where X puts it.
window_geometry() {
  local id
  id=$(xwininfo -root -tree | awk '/"Orbelle Vantroo"/ {print $1; exit}')
  xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width/ {w=$2} /Height/ {h=$2} END {print w "x" h "+" x "+" y}'
}
# Runs the showcase on one page, waits for it, runs the extra command, then
# keeps the given region (a geometry, or "window" for the main window).
shoot() {  # name what region [command...]
  local name=$1 what=$2 region=$3
  shift 3
  timeout 60 wine "$showcase" "$what" </dev/null >"$work/$name.log" 2>&1 &
  local pid=$!
  wait_window
  xdotool mousemove 5 5
  [[ $# -gt 0 ]] && "$@"
  sleep 1
  [[ $region == window ]] && region=$(window_geometry)
  [[ $region == menu ]] && region=$(menu_geometry)
  import -window root -crop "$region" +repage "$out/windows-$name.png"
  kill "$pid" 2>/dev/null || true
  timeout 30 wineserver -k </dev/null >/dev/null 2>&1 || true
  wineserver -p 5 </dev/null >/dev/null 2>&1 || true
}
# A right click on the tray icon that trayer docked, bottom right.
open_tray_menu() {
  local id
  for _ in $(seq 50); do
    id=$(xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {found=1} found && /explorer.exe/ {print $1; exit}')
    [[ -n $id ]] && break
    sleep 0.2
  done
  xdotool mousemove --window "$id" 8 8 click 3
}

# The open menu with the tray below it: from the menu's top-left corner to
# the screen's bottom-right one.
menu_geometry() {
  xwininfo -root -tree | awk '/win32ui_showcase.exe/ && !/Orbelle Vantroo/ {
      split($0, parts, ")  "); split(parts[2], g, /[x+ ]/);
      if (g[1] > 60 && g[2] > 60) { print g[3] - 10, g[4] - 10; exit } }' |
    { read -r x y; echo "$((800 - x))x$((600 - y))+$x+$y"; }
}

mkdir -p "$out"
shoot shortcuts shortcuts window
shoot options options window
shoot about about window
shoot dialog dialog window
shoot tray-menu tray menu open_tray_menu
ls -l "$out"/windows-*.png
