#!/bin/sh
# source_archive_test.sh CMAKE BUILD_DIR SOURCE_DIR VERSION
# The package_source target's archive as a user takes it: one file, treeview-VERSION.tar.gz, the
# same bytes when made again, holding exactly the last commit's tracked files under
# treeview-VERSION/ (folders 0755, files 0644 or 0755, root's); unpacked in a folder of its own it
# configures and builds with the README's commands (the programs preset), and its
# treeview_snapshot answers and draws as the build's own. Status 77 (skipped) outside a git checkout.
set -eu
cmake=$1
build=$2
source=$3
version=$4
command -v git >/dev/null || { echo "no git"; exit 77; }
commit=$(git -C "$source" rev-parse -q --verify HEAD 2>/dev/null) || { echo "$source is not a git checkout"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
bad() { echo "FAIL: $*"; status=1; }
name="treeview-$version"
archive="$build/$name.tar.gz"

for attempt in first second; do
  rm -f "$archive"
  "$cmake" --build "$build" --target package_source >"$dir/$attempt.log" 2>&1 || { cat "$dir/$attempt.log"; echo "FAIL: package_source"; exit 1; }
  [ -f "$archive" ] || { cat "$dir/$attempt.log"; echo "FAIL: no $name.tar.gz"; exit 1; }
  cp "$archive" "$dir/$attempt.tar.gz"
done
# One archive, nothing else beside it from this target.
others=$(find "$build" -maxdepth 1 \( -name '*Source*' -o -name "$name*.tar.*" ! -name "$name.tar.gz" \) | tr '\n' ' ')
[ -z "$others" ] || bad "other archives in the build folder: $others"
cmp -s "$dir/first.tar.gz" "$dir/second.tar.gz" || bad "two runs of package_source give different bytes"
echo "$name.tar.gz: $(wc -c <"$dir/first.tar.gz") bytes, $(tar -tzf "$dir/first.tar.gz" | grep -vc '/$') files, the same bytes twice"

tar -tzf "$dir/first.tar.gz" | grep -v '/$' | sort >"$dir/files"
git -C "$source" ls-tree -r --name-only "$commit" | sed "s|^|$name/|" | sort >"$dir/tracked"
cmp -s "$dir/files" "$dir/tracked" || { bad "the archive's files are not the commit's (< archive, > commit):"; diff "$dir/files" "$dir/tracked" | head -20; }
tar -tvzf "$dir/first.tar.gz" | awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/ || $2 != "root/root"' >"$dir/modes"
[ -s "$dir/modes" ] && { bad "entries of another mode or owner:"; head "$dir/modes"; }

# Unpacked where no build folder or git history is: the README's commands.
mkdir "$dir/user"
tar -xzf "$dir/first.tar.gz" -C "$dir/user"
jobs=$(( $(nproc) > 4 ? 4 : $(nproc) ))
(cd "$dir/user/$name" && "$cmake" --preset programs && "$cmake" --build --preset programs -j "$jobs") >"$dir/build.log" 2>&1 ||
  { tail -30 "$dir/build.log"; echo "FAIL: the unpacked archive does not build with the programs preset"; exit 1; }
unpacked="$dir/user/$name/build/programs"
for program in treeview_gl treeview_gdi treeview_snapshot; do
  [ -x "$unpacked/$program" ] || bad "the unpacked archive's build made no $program"
done
[ "$("$unpacked/treeview_snapshot" --version)" = "treeview_snapshot $version" ] || bad "its --version: $("$unpacked/treeview_snapshot" --version)"
"$unpacked/treeview_snapshot" gdi 2 "$dir/unpacked.png" && "$build/treeview_snapshot" gdi 2 "$dir/built.png" &&
  cmp -s "$dir/unpacked.png" "$dir/built.png" || bad "the unpacked archive's gdi 2 picture differs from the build's"
[ $status -eq 0 ] && echo "unpacked, it builds with cmake --preset programs and draws as the build's programs"
exit $status
