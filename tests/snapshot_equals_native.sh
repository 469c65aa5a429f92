#!/bin/sh
# snapshot_equals_native.sh NATIVE_SNAPSHOT "EMULATOR ARGS" TARGET_SNAPSHOT [gl-pictures]
# The other build's treeview_snapshot (under the emulator, if one is given) and the native one give
# the same square lists and the same GDI pictures, byte for byte; with "gl-pictures" (a build for
# this machine, which has OpenGL) the same OpenGL pictures too. Status 77 (skipped) without the
# native one.
native=$1
emulator=$2
target=$3
kinds="gdi"
if [ "${4:-}" = gl-pictures ]; then kinds="gdi gl"; fi
if [ ! -x "$native" ]; then
  echo "no native treeview_snapshot at $native"
  exit 77
fi
emulator=$(printf '%s' "$emulator" | tr ';' ' ')
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
for args in "--squares gl 1" "--squares gl 2" "--squares gl 200" "--squares gl 1000000" "--squares gdi 1" \
            "--squares gdi 3000" "--squares gdi 1000000"; do
  "$native" $args >"$dir/native.txt" || { echo "native: $args failed"; status=1; continue; }
  $emulator "$target" $args >"$dir/target.txt" || { echo "target: $args failed"; status=1; continue; }
  if cmp -s "$dir/native.txt" "$dir/target.txt"; then
    echo "same: treeview_snapshot $args ($(wc -l <"$dir/native.txt") squares)"
  else
    echo "DIFFERENT: treeview_snapshot $args"
    status=1
  fi
done
for kind in $kinds; do
  for frame in 1 2 57 400; do
    "$native" "$kind" "$frame" "$dir/native.png" || { echo "native: $kind $frame failed"; status=1; continue; }
    $emulator "$target" "$kind" "$frame" "$dir/target.png" || { echo "target: $kind $frame failed"; status=1; continue; }
    if cmp -s "$dir/native.png" "$dir/target.png"; then
      echo "same: treeview_snapshot $kind $frame"
    else
      echo "DIFFERENT: treeview_snapshot $kind $frame"
      status=1
    fi
  done
done
exit $status
