#!/bin/sh
# zip_test.sh CPACK CMAKE BUILD_DIR VERSION WINE
# Makes the Windows build's zip with cpack, checks that it holds exactly the three programs, the
# README and the license in one folder, and runs its treeview_snapshot.exe under Wine from the
# unpacked folder: its version (and every program's version resource), and its squares and
# picture equal to the build's own program's.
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
