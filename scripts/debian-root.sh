#!/usr/bin/env bash
# A Debian root with newer desktops than the machine's, made with
# debootstrap from the archive apt already uses, kept between runs and
# rebuilt when its package list changes. Everything in it runs in namespaces
# of its own (mount, PID, UTS and network) on a throwaway layer over the
# root: nothing is mounted on the machine, its X and D-Bus sockets never
# meet the machine's, and a run leaves the kept root as it was. Needs root.
#
#   scripts/debian-root.sh SUITE build          make the root, or check the kept one
#   scripts/debian-root.sh SUITE exec CMD...    run CMD in it (the clone is /src)
#   scripts/debian-root.sh SUITE shell          an interactive shell in it
#   scripts/debian-root.sh SUITE path           print where the root is
#   scripts/debian-root.sh SUITE packages       print its package list
#
# SUITE: trixie (Debian 13: GNOME 48, Plasma 6.3, portal 1.20, Qt 6.8) or
# sid (the snapshot of late 2026: GNOME 51, Plasma 6.7, portal 1.22,
# Qt 6.11, sway 1.12, labwc).
# VANTROO_DEBIAN13_ROOT, VANTROO_SID_ROOT: where the root is kept
#   (default /var/cache/vantroo/debian13-root, /var/cache/vantroo/sid-root).
# A package added to the lists below is installed into the kept root; any
# other change (one removed, another archive) builds it again.
# VANTROO_* variables are handed on to CMD.
set -euo pipefail

script_dir=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$script_dir")
suite=${1:-}
case "$suite" in
  trixie) name=debian13 root_variable=VANTROO_DEBIAN13_ROOT ;;
  sid) name=sid root_variable=VANTROO_SID_ROOT ;;
  *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
esac
shift
root=${!root_variable:-/var/cache/vantroo/$name-root}
cache=$(dirname "$root")
# The setup below names the root's host after it.
export ROOT_HOSTNAME=$name
stamp_file=/var/lib/vantroo-root.stamp
list_file=/var/lib/vantroo-root.packages

# GNOME headless with its portal back end (gnome-control-center, pulled
# in by it, draws the approval dialog).
gnome_packages="gnome-shell mutter gnome-settings-daemon xdg-desktop-portal
  xdg-desktop-portal-gnome xdg-desktop-portal-gtk dbus dbus-user-session python3-gi
  gir1.2-glib-2.0 xwayland libglib2.0-bin dconf-cli procps"
# KWin 6 headless with kglobalacceld and KDE's portal back end, which exits
# without qt6-wayland (only recommended), and the fake-input protocol.
kde_packages="kwin-wayland kglobalacceld xdg-desktop-portal-kde plasma-wayland-protocols
  libwayland-dev qt6-wayland"
# What the tests run beside Vantroo, and a debugger for a crash's stack.
test_packages="python3 xvfb xauth openbox xdotool x11-utils x11-xserver-utils
  desktop-file-utils googletest libgtest-dev fonts-dejavu-core ccache gdb xinput xclip"
# sid's wlroots compositors, headless, with a virtual keyboard: sway (its
# IPC bindings) and labwc (bindings in its own configuration).
wlroots_packages="sway wtype labwc"

suite_packages() {
  case "$suite" in
    sid) echo $wlroots_packages ;;
  esac
}

packages() {
  # The project's own groups, by the same names as on the machine.
  { "$script_dir/install-deps.sh" --list build package
    echo $gnome_packages $kde_packages $test_packages $(suite_packages)
  } | tr ' ' '\n' | sed '/^$/d' | sort -u
}

archive_uri() {
  local uri
  uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  echo "${uri:-http://deb.debian.org/debian}"
}

base() {
  echo "$suite minbase $(archive_uri)"
}

stamp() {
  { base; packages; } | sha256sum | cut -d' ' -f1
}

# Runs "$@" (a command of the machine: it chroots itself) in new mount, PID
# and UTS namespaces, and a network namespace of its own unless
# network=1. Mounts made there vanish with it.
isolated() {
  local net=(--net)
  [[ ${network:-0} == 1 ]] && net=()
  unshare --mount --propagation private --pid --fork --uts "${net[@]}" "$@"
}

# The setup, as PID 1 of the new namespaces, of a root at $1: the kernel's
# file systems, private /dev/shm, /run and /tmp, the clone at /src, the
# loopback up; then "$2..." is exec'd chrooted in it.
setup_script='
set -e
top=$1; shift
mount -t proc proc "$top/proc"
mount -t sysfs sysfs "$top/sys"
mount --rbind /dev "$top/dev"
mount -t tmpfs -o mode=1777 shm "$top/dev/shm"
mount -t tmpfs -o mode=755 run "$top/run"
mount -t tmpfs -o mode=1777 tmp "$top/tmp"
mkdir -m 1777 "$top/tmp/.X11-unix" "$top/tmp/.ICE-unix"
if [ -n "${VANTROO_SRC:-}" ]; then
  mkdir -p "$top/src"
  mount --bind "$VANTROO_SRC" "$top/src"
fi
if [ -n "${VANTROO_CCACHE:-}" ]; then
  mkdir -p "$top/var/cache/ccache"
  mount --bind "$VANTROO_CCACHE" "$top/var/cache/ccache"
fi
ip link set lo up 2>/dev/null || true
hostname "$ROOT_HOSTNAME"
exec chroot "$top" "$@"
'

in_root() {  # in_root TOP CMD... : CMD chrooted in TOP, isolated
  local top=$1; shift
  isolated sh -c "$setup_script" setup "$top" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

install_packages() {  # install_packages TOP PACKAGE...
  local top=$1; shift
  network=1 in_root "$top" sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends "$@" >/var/log/vantroo-install.log 2>&1 || { tail -30 /var/log/vantroo-install.log; exit 1; }; apt-get clean' \
    install "$@"
}

build_root() {
  local new="$root.new"
  echo "$name-root: building $root from $(archive_uri) (a few minutes)"
  rm -rf "$new"
  mkdir -p "$new"
  local started=$SECONDS
  network=1 isolated debootstrap --variant=minbase "$suite" "$new" "$(archive_uri)" \
    >"$cache/$name-debootstrap.log" 2>&1 || { tail -20 "$cache/$name-debootstrap.log" >&2; return 1; }
  echo "$name-root: debootstrap took $((SECONDS - started)) s"
  if [[ $suite == sid ]]; then
    # The archive carries sid as a snapshot whose Release file has expired:
    # apt would keep the lists debootstrap fetched and only warn.
    echo 'Acquire::Check-Valid-Until "false";' >"$new/etc/apt/apt.conf.d/50vantroo-snapshot"
  fi
  started=$SECONDS
  # shellcheck disable=SC2046
  install_packages "$new" $(packages)
  echo "$name-root: installing the packages took $((SECONDS - started)) s"
  record_root "$new"
  rm -rf "$root"
  mv "$new" "$root"
}

record_root() {
  { base; packages; } >"$1$list_file"
  stamp >"$1$stamp_file"
}

# Only packages added since the root was made: they go into it.
added_packages() {
  [[ -f "$root$list_file" && "$(head -1 "$root$list_file")" == "$(base)" ]] || return 1
  local old
  old=$(tail -n +2 "$root$list_file")
  [[ -z $(comm -23 <(echo "$old") <(packages)) ]] || return 1
  comm -13 <(echo "$old") <(packages)
}

root_current() {
  [[ -f "$root$stamp_file" && "$(cat "$root$stamp_file")" == "$(stamp)" ]]
}

# Runs share the root (a shared lock while they last); a change to it waits
# for them to end (an exclusive one).
ensure_root() {
  mkdir -p "$cache"
  exec 8>"$root.lock"
  flock -s 8
  root_current && return
  flock 8
  if ! root_current; then
    local added
    if added=$(added_packages); then
      echo "$name-root: installing into the kept root:" $added
      # shellcheck disable=SC2086
      install_packages "$root" $added
      record_root "$root"
    else
      command -v debootstrap >/dev/null || "$script_dir/install-deps.sh" debian13
      build_root
    fi
  fi
  flock -s 8
}

# PID 1 of a run: it reaps what the commands leave behind and ends at
# SIGTERM, which ends everything else in the namespaces with it.
init_program='
import os, signal, sys
waited = {signal.SIGCHLD, signal.SIGTERM, signal.SIGINT, signal.SIGHUP}
signal.pthread_sigmask(signal.SIG_BLOCK, waited)
print("ready", flush=True)
null = os.open("/dev/null", os.O_WRONLY)
os.dup2(null, 1)
while signal.sigwaitinfo(waited).si_signo == signal.SIGCHLD:
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass
'

# The overlay, then the setup above; this shell becomes PID 1, and the
# machine knows it by the number it prints.
layer_script='
set -e
root=$1 top=$2; shift 2
mount -t tmpfs -o mode=755 layer "$top"
mkdir "$top/upper" "$top/work" "$top/merged"
mount -t overlay overlay -o "lowerdir=$root,upperdir=$top/upper,workdir=$top/work" "$top/merged"
cut -d" " -f4 /proc/self/stat
exec sh -c "$0" setup "$top/merged" "$@"
'

# Runs "$@" in a throwaway layer over the kept root (an overlay whose upper
# layer is a tmpfs: what a run installs or writes goes with it), entered
# with nsenter beside a waiting PID 1.
run_in_root() {
  mkdir -p "$cache/ccache"
  local top
  top=$(mktemp -d /tmp/vantroo-$name.XXXXXX)
  mkfifo "$top.started"
  VANTROO_SRC="$source_dir" VANTROO_CCACHE="$cache/ccache" isolated sh -c "$layer_script" \
    "$setup_script" "$root" "$top" python3 -c "$init_program" >"$top.started" </dev/null &
  local holder=$! pid ready
  exec 7<"$top.started"
  read -r pid <&7 || true
  read -r ready <&7 || true
  exec 7<&-
  rm -f "$top.started"
  if [[ $ready != ready ]]; then
    wait $holder || true
    rmdir "$top"
    echo "$name-root: the root's namespaces did not start" >&2
    return 1
  fi
  local pass=()
  local variable
  while IFS='=' read -r variable _; do
    [[ $variable == VANTROO_* && $variable != "$root_variable" ]] && pass+=("$variable=${!variable}")
  done < <(env)
  [[ -n ${TERM:-} ]] && pass+=("TERM=$TERM")
  local status=0
  nsenter -t "$pid" -m -n -p -u -r -w env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 CCACHE_DIR=/var/cache/ccache "${pass[@]}" sh -c 'cd /src && exec "$@"' run "$@" || status=$?
  kill -TERM "$pid" 2>/dev/null || true
  wait $holder || true
  rmdir "$top" 2>/dev/null || true
  return $status
}

main() {
  if [[ $(id -u) -ne 0 ]]; then
    echo "$name-root: needs root (namespaces, chroot, debootstrap)" >&2
    exit 2
  fi
  case "${1:-}" in
    build) ensure_root ;;
    exec) shift; ensure_root; run_in_root "$@" ;;
    shell) ensure_root; run_in_root bash -i ;;
    path) echo "$root" ;;
    packages) packages ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2 ;;
  esac
}

# On one line: bash reads a script as it runs, and this one may be replaced
# (a checkout) while a run lasts.
main "$@"; exit $?
