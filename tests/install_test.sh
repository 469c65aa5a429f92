#!/bin/sh
# install_test.sh CMAKE BUILD_DIR: installs the build into a fresh prefix and checks what a desktop
# needs: the programs, valid desktop entries whose Exec and Icon name what was installed.
set -eu
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
status=0
for viewer in treeview_gl treeview_gdi; do
  entry="$prefix/share/applications/$viewer.desktop"
  [ -x "$prefix/bin/$viewer" ] || { echo "missing bin/$viewer"; status=1; }
  [ -f "$entry" ] || { echo "missing $entry"; status=1; continue; }
  desktop-file-validate "$entry" || { echo "$entry is not valid"; status=1; }
  grep -qx "Exec=$viewer" "$entry" || { echo "$entry does not start $viewer"; status=1; }
  grep -qx "Icon=$viewer" "$entry" || { echo "$entry names another icon"; status=1; }
  for size in 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$viewer.png"
    identify -format '%wx%h' "$icon" 2>/dev/null | grep -qx "${size}x${size}" || { echo "no ${size}x${size} icon at $icon"; status=1; }
  done
done
[ -x "$prefix/bin/treeview_snapshot" ] || { echo "missing bin/treeview_snapshot"; status=1; }
[ $status -eq 0 ] && echo "installed: programs, desktop entries and icons"
exit $status
