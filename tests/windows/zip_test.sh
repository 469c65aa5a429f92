#!/bin/sh
# zip_test.sh CPACK CMAKE BUILD_DIR VERSION WINE
# Makes the Windows build's zip with cpack, checks that it holds exactly the three programs, the
# README and the license in one folder, and runs its treeview_snapshot.exe under Wine from the
# unpacked folder: its version (and every program's version resource), and its squares and
# picture equal to the build's own program's; the viewers GUI programs (objdump -p) whose icon
# (wrestool, icotool) holds the desktop icons' pictures, 16 to 256 pixels, the snapshot tool a
# console program; every program's application manifest (DPI awareness, supported Windows).
# Status 77 (skipped) without Wine.
set -eu
cpack=$1
cmake=$2
build=$3
version=$4
wine=$5
if [ ! -x "$wine" ]; then
  echo "no Wine at '$wine'"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
bad() { echo "FAIL: $*"; status=1; }

"$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$dir/out" >"$dir/cpack.log" 2>&1 || {
  cat "$dir/cpack.log"
  echo "FAIL: cpack -G ZIP"
  exit 1
}
name="treeview-$version-win64"
zip="$dir/out/$name.zip"
[ -f "$zip" ] || { ls "$dir/out"; echo "FAIL: no $name.zip"; exit 1; }
echo "made $name.zip"

mkdir "$dir/unpacked"
(cd "$dir/unpacked" && "$cmake" -E tar xf "$zip")
(cd "$dir/unpacked" && find . -type f | sed 's|^\./||' | sort) >"$dir/files"
printf '%s\n' "$name/LICENSE" "$name/README.md" "$name/treeview_gdi.exe" "$name/treeview_gl.exe" \
  "$name/treeview_snapshot.exe" >"$dir/expected"
if ! cmp -s "$dir/files" "$dir/expected"; then
  bad "the zip's files differ from the expected list (< zip, > expected):"
  diff "$dir/files" "$dir/expected" || true
fi

# From the unpacked folder, with relative names: the program sees them as Windows paths.
cd "$dir/unpacked/$name"
# Each program's version resource (Explorer's Properties) names the same version.
for program in treeview_gdi treeview_gl treeview_snapshot; do
  for key in FileVersion ProductVersion; do
    said=$(strings -el "$program.exe" | grep -A1 -x "$key" | sed -n 2p)
    [ "$said" = "$version" ] || bad "$program.exe: its $key is '$said'"
  done
done
# The viewers are GUI programs with the desktop icons' art as their icon; the snapshot tool stays a
# console program.
art=$(dirname "$0")/../../desktop/icons/hicolor
for program in treeview_gdi treeview_gl treeview_snapshot; do
  subsystem=$(x86_64-w64-mingw32-objdump -p "$program.exe" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p')
  case $program in
    treeview_snapshot) [ "$subsystem" = "(Windows CUI)" ] || bad "$program.exe: subsystem $subsystem" ;;
    *) [ "$subsystem" = "(Windows GUI)" ] || bad "$program.exe: subsystem $subsystem" ;;
  esac
done
for program in treeview_gdi treeview_gl; do
  wrestool -x --type=14 -o "$dir/$program.ico" "$program.exe" 2>/dev/null || bad "$program.exe has no icon"
  sizes=$(icotool -l "$dir/$program.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1x\2/p' | sort -n | tr '\n' ' ')
  [ "$sizes" = "16x16 24x24 32x32 48x48 64x64 128x128 256x256 " ] || bad "$program.exe: its icon has the sizes '$sizes'"
  # The title bar's and task bar's sizes too, each with alpha (32 bits a pixel); 256 as PNG.
  icotool -l "$dir/$program.ico" 2>/dev/null | grep -v -e '--width=256 ' | grep -v -q -e '--bit-depth=32 ' &&
    bad "$program.exe: an image of its icon has no alpha: $(icotool -l "$dir/$program.ico")"
  mkdir "$dir/$program.icons"
  icotool -x -o "$dir/$program.icons" "$dir/$program.ico" 2>/dev/null
  for size in 16 24 32 48 64 128 256; do
    png=$(ls "$dir/$program.icons/"*"_${size}x${size}x"*.png 2>/dev/null | head -n 1)
    [ -n "$png" ] && [ "$(compare -metric AE "$png" "$art/${size}x${size}/apps/$program.png" null: 2>&1)" = 0 ] ||
      bad "$program.exe: its ${size}x${size} icon is not the desktop icon's picture"
  done
done
[ $status -eq 0 ] && echo "GUI viewers with the desktop icons, a console snapshot tool"
# Each program's application manifest (resource 1 of type 24), as Windows reads it at start:
# well-formed, per-monitor-v2 DPI awareness (v1 and true/pm for older Windows), Windows 7 to 11.
for program in treeview_gdi treeview_gl treeview_snapshot; do
  manifest="$dir/$program.manifest"
  wrestool -x --raw --type=24 --name=1 -o "$manifest" "$program.exe" 2>/dev/null && [ -s "$manifest" ] ||
    { bad "$program.exe has no application manifest"; continue; }
  xpath() { xmllint --xpath "$1" "$manifest" 2>/dev/null; }
  xmllint --noout "$manifest" || bad "$program.exe: its manifest is not well-formed XML"
  [ "$(xpath 'string(//*[local-name()="dpiAwareness"])')" = "PerMonitorV2, PerMonitor" ] &&
    [ "$(xpath 'string(//*[local-name()="dpiAware"])')" = "true/pm" ] ||
    bad "$program.exe: its manifest does not make it per-monitor DPI aware"
  ids=$(xpath '//*[local-name()="supportedOS"]/@Id' | tr ' ' '\n' | sed -n 's/^Id="\(.*\)"$/\1/p' | sort | tr '\n' ' ')
  [ "$ids" = "{1f676c76-80e1-4239-95bb-83d0f6d0da78} {35138b9a-5d96-4fbd-8e2d-a2440225f93a} {4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38} {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a} " ] ||
    bad "$program.exe: its manifest supports '$ids'"
  [ "$(xpath 'string(//*[local-name()="assemblyIdentity"]/@name)')" = "treeview.$program" ] &&
    [ "$(xpath 'string(//*[local-name()="assemblyIdentity"]/@version)')" = "$version.0" ] ||
    bad "$program.exe: its manifest names another program or version"
done
[ $status -eq 0 ] && echo "each program's manifest: per-monitor-v2 DPI aware, Windows 7 to 11"
said=$("$wine" ./treeview_snapshot.exe --version | tr -d '\r')
[ "$said" = "treeview_snapshot $version" ] || bad "--version says '$said'"
"$wine" ./treeview_snapshot.exe --squares gdi 3 | tr -d '\r' >"$dir/packaged.txt" || bad "the zip's --squares gdi 3 failed"
"$wine" "$build/treeview_snapshot.exe" --squares gdi 3 | tr -d '\r' >"$dir/built.txt"
[ -s "$dir/packaged.txt" ] && cmp -s "$dir/packaged.txt" "$dir/built.txt" ||
  bad "the zip's --squares gdi 3 differs from the build's"
"$wine" ./treeview_snapshot.exe gdi 2 packaged.png || bad "the zip's treeview_snapshot.exe gdi 2 failed"
"$wine" "$build/treeview_snapshot.exe" gdi 2 built.png
[ -s packaged.png ] && cmp -s packaged.png built.png || bad "the zip's gdi 2 picture differs from the build's"
rm -f packaged.png built.png
[ $status -eq 0 ] && echo "the zip's treeview_snapshot.exe answers and draws as the build's"
exit $status
