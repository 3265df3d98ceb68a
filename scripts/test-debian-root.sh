#!/usr/bin/env bash
# Vantroo on newer desktops, in a Debian root of the newer suite
# (scripts/debian-root.sh): built there, packaged and checked as on Debian 12
# (lintian, appstreamcli), installed from its package, then the end-to-end
# tests on its headless desktops run against the installed program. Needs root.
#
#   scripts/test-debian-root.sh SUITE [TEST...]   SUITE: trixie or sid;
#                                                 TEST e.g. test_plasma6 test_gnome48
#                                                 (default: the cases CI runs there)
set -euo pipefail
step() {
  echo "$name: $1 took $((SECONDS - step_started)) s"
  step_started=$SECONDS
}

main() {
  cd "$(dirname "$0")/.."
  suite=${1:-}
  case "$suite" in
    # GNOME 48, Plasma 6.3.
    trixie) name=debian13 default_tests=(test_plasma6 test_gnome48) ;;
    # GNOME 51, Plasma 6.7, sway 1.12 and labwc.
    sid) name=sid default_tests=(test_plasma6 test_gnome48 test_sway test_labwc) ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
  shift

  if [[ ! -f /var/lib/vantroo-root.stamp ]]; then
    started=$SECONDS
    scripts/debian-root.sh "$suite" build
    echo "$name: the root ready after $((SECONDS - started)) s"
    exec scripts/debian-root.sh "$suite" exec scripts/test-debian-root.sh "$suite" "$@"
  fi

  # In the root from here on.
  build=build-$name
  step_started=$SECONDS
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DVANTROO_BUILD_TESTS=ON -DVANTROO_BUILD_BENCH=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
  # All of it: the package is made from an installation, which builds every target first.
  cmake --build "$build" -j"$(nproc)"
  step "building"

  status=0
  python3 tests/package/test_package.py "$build" || status=1
  step "the package's checks"

  # Installed as a user installs it: from the package, through apt.
  package_dir=$(mktemp -d)
  (cd "$build" && cpack -G DEB -B "$package_dir" >/dev/null)
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "$package_dir"/vantroo_*.deb >/dev/null
  rm -rf "$package_dir"
  step "installing the package"

  tests=("$@")
  [[ ${#tests[@]} -eq 0 ]] && tests=("${default_tests[@]}")
  (cd tests/system && VANTROO_EXE=${VANTROO_EXE:-/usr/bin/vantroo} VANTROO_FAKE_KEY="$PWD/../../$build/tests/fake_key" \
    VANTROO_MUTTER_KEYS="$PWD/../../$build/tests/mutter_keys" VANTROO_REQUIRE_DESKTOPS=1 \
    python3 -m unittest -v "${tests[@]}") || status=1
  step "the desktops' tests"
  exit $status
}

# On one line: bash reads a script as it runs, and the clone may change meanwhile.
main "$@"; exit $?
