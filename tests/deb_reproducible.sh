#!/bin/sh
# deb_reproducible.sh CMAKE CPACK SOURCE_DIR VERSION ARCH
# Builds the .deb of the source folder's current commit twice, from two clean clones in folders of
# different names and depths, one after the other (so at different times, the second also under
# umask 077, another time zone and locale), and checks that the two are byte for byte the same. On a
# difference it names the archive members and files that differ. Committed work only.
set -eu
cmake=$1
cpack=$2
source=$3
version=$4
arch=$5
# Status 77 (skipped) where there is no commit to build: no git, or not a git checkout.
command -v git >/dev/null || { echo "no git to clone the commit"; exit 77; }
commit=$(git -C "$source" rev-parse -q --verify HEAD 2>/dev/null) || { echo "$source is not a git checkout"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
jobs=$(( $(nproc) > 8 ? 8 : $(nproc) ))

build() {  # folder: a clean clone of the commit there, built and packaged into folder/out
  git clone -q --no-local --no-checkout "$source" "$1/treeview"
  git -C "$1/treeview" checkout -q --detach "$commit"
  "$cmake" -S "$1/treeview" -B "$1/build" -DCMAKE_BUILD_TYPE=Release -DTREEVIEW_TESTS=OFF >"$1/log" 2>&1 &&
    "$cmake" --build "$1/build" -j "$jobs" >>"$1/log" 2>&1 &&
    "$cpack" -G DEB --config "$1/build/CPackConfig.cmake" -B "$1/out" >>"$1/log" 2>&1 || {
    cat "$1/log"
    echo "FAIL: the build in $1"
    exit 1
  }
}
build "$dir/a"
(umask 077 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build "$dir/second/folder/further/down")
first="$dir/a/out/treeview_${version}_${arch}.deb"
second="$dir/second/folder/further/down/out/treeview_${version}_${arch}.deb"
sha256sum "$first" "$second" | sed "s|$dir/||"
if cmp -s "$first" "$second"; then
  echo "the two builds of $commit give the same .deb"
  exit 0
fi
echo "FAIL: the two builds of $commit give different .deb files"
for deb in "$first" "$second"; do
  echo "${deb#"$dir"/}:"
  ar tv "$deb"
  mkdir "$deb.x"
  (cd "$deb.x" && ar x "$deb" && for member in control data; do
     mkdir "$member" && tar -xf "$member".tar.* -C "$member" && tar -tvf "$member".tar.* >"$member.list"
   done)
done
diff -r "$first.x" "$second.x" || true
exit 1
