#!/bin/sh
# install_test.sh CMAKE BUILD_DIR: installs the build into a fresh prefix and checks what a desktop
# needs: the programs, valid desktop entries whose Exec and TryExec give the installed program's
# full path (the prefix holds a space and a dollar sign, which Exec must quote and escape), the
# icons, and the AppStream metadata. Installed under /usr (through DESTDIR, as a package is made)
# the entries name the program alone. The manifest cmake writes removes the install entirely.
set -eu
cmake=$1
build=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
prefix="$top/my \$apps"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
status=0
bad() { echo "FAIL: $*"; status=1; }
for viewer in treeview_gl treeview_gdi; do
  entry="$prefix/share/applications/$viewer.desktop"
  [ -x "$prefix/bin/$viewer" ] || bad "missing bin/$viewer"
  [ -f "$entry" ] || { bad "missing $entry"; continue; }
  desktop-file-validate "$entry" || bad "$entry is not valid"
  # Quoted for the space, the dollar sign escaped inside the quotes (\$), that backslash written
  # twice as in every string value.
  grep -qxF "Exec=\"$top/my \\\\\$apps/bin/$viewer\"" "$entry" || bad "$entry: $(grep '^Exec=' "$entry")"
  grep -qxF "TryExec=$prefix/bin/$viewer" "$entry" || bad "$entry: $(grep '^TryExec=' "$entry" || echo no TryExec)"
  grep -qx "Icon=$viewer" "$entry" || bad "$entry names another icon"
  for size in 16 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$viewer.png"
    identify -format '%wx%h' "$icon" 2>/dev/null | grep -qx "${size}x${size}" || bad "no ${size}x${size} icon at $icon"
  done
  metainfo="$prefix/share/metainfo/org.example.$viewer.metainfo.xml"
  if [ -f "$metainfo" ]; then
    grep -qF "<launchable type=\"desktop-id\">$viewer.desktop</launchable>" "$metainfo" ||
      bad "$metainfo does not launch $viewer.desktop"
  else
    bad "missing $metainfo"
  fi
done
[ -x "$prefix/bin/treeview_snapshot" ] || bad "missing bin/treeview_snapshot"
[ $status -eq 0 ] && echo "installed: programs, desktop entries with the programs' full paths, icons, metadata"

# Every file installed is in install_manifest.txt: removing what it lists leaves only folders.
xargs -d '\n' rm -f -- <"$build/install_manifest.txt"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || bad "left after removing install_manifest.txt's files: $left"

# Under /usr, as cpack installs the package's files: the program's name alone, no TryExec.
DESTDIR="$top/staging" "$cmake" --install "$build" --prefix /usr >/dev/null
for viewer in treeview_gl treeview_gdi; do
  entry="$top/staging/usr/share/applications/$viewer.desktop"
  grep -qx "Exec=$viewer" "$entry" || bad "under /usr: $(grep '^Exec=' "$entry")"
  ! grep -q '^TryExec=' "$entry" || bad "under /usr: $(grep '^TryExec=' "$entry")"
done
[ $status -eq 0 ] && echo "under /usr the entries name the programs alone; install_manifest.txt removes everything"
exit $status
