#!/bin/sh
# fresh_deb_test.sh CPACK BUILD_DIR RELEASE: makes the build's .deb with cpack and has
# scripts/fresh-debian.sh install it alone on a bare RELEASE and run its programs there (status 77,
# a skip, where that script cannot run: not root, no debootstrap or mirror).
set -eu
cpack=$1
build=$2
release=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$dir" >"$dir/cpack.log" 2>&1 || {
  cat "$dir/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
}
set -- "$dir"/treeview_*.deb
[ -f "$1" ] || { echo "FAIL: cpack made no .deb"; exit 1; }
status=0
"$(dirname "$0")/../scripts/fresh-debian.sh" "$release" deb "$1" "$build/treeview_snapshot" || status=$?
exit $status
