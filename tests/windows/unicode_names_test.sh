#!/bin/bash
# unicode_names_test.sh WINE SNAPSHOT_EXE
# treeview_snapshot.exe under Wine with output names outside the ANSI code page: Greek, CJK, an
# emoji (beyond the 16-bit plane) and names whose best-fit conversion is another name that exists
# ("Ω" best-fits to "O", "∞" to "8"). Each is written under exactly its name with the picture of a
# plain name, and nothing else in the folder changes; a name no file system takes ("a?b.png") is
# refused with status 2 and one line, leaving nothing. Status 77 (skipped) without Wine.
set -u
wine=$1
snapshot=$2
[ -x "$wine" ] || { echo "no Wine at '$wine'"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/names"
cd "$dir/names" || exit 1
status=0
failed=0
bad() { echo "FAIL: $*"; status=1; failed=1; }

"$wine" "$snapshot" gdi 1 reference.png || { echo "FAIL: the plain name reference.png"; exit 1; }
# The folders the names need, and the files their best-fit forms would overwrite.
mkdir O Ω 树
echo decoy >O/a.png
echo decoy >a8.png
state() { find . -type f ! -name reference.png -exec sha256sum {} + | sort -k 2; }

# kind | the name as typed (Windows separators) | the file it must make
while IFS='|' read -r kind name file; do
  failed=0
  state >"$dir/.before"
  "$wine" "$snapshot" gdi 1 "$name" 2>"$dir/.err"
  said=$?
  state >"$dir/.after"
  if [ $said -ne 0 ]; then
    bad "$kind: '$name' gave status $said: $(tr -d '\r' <"$dir/.err")"
  elif ! cmp -s "$file" reference.png; then
    bad "$kind: '$name' did not make $file with the picture"
  fi
  # Only that one file is new; the decoys and every earlier file are as they were.
  changed=$(diff "$dir/.before" "$dir/.after" | sed -n 's/^[<>] [0-9a-f]*  //p' | sort -u)
  [ "$changed" = "./$file" ] || bad "$kind: '$name' changed $(echo ${changed:-nothing}), not ./$file alone"
  [ $failed -eq 0 ] && echo "$kind: '$name' -> $file, status 0, nothing else touched"
done <<'CASES'
Greek|δέντρο.png|δέντρο.png
Greek, best-fits to O\a.png|Ω\a.png|Ω/a.png
best-fits to a8.png|a∞.png|a∞.png
CJK|树\a.png|树/a.png
CJK|树.png|树.png
emoji|🌳.png|🌳.png
CASES

failed=0
state >"$dir/.before"
"$wine" "$snapshot" gdi 1 'a?b.png' 2>"$dir/.err"
said=$?
state >"$dir/.after"
lines=$(tr -d '\r' <"$dir/.err" | grep -c .)
[ $said -eq 2 ] && [ "$lines" -eq 1 ] || bad "'a?b.png': status $said and $lines lines: $(tr -d '\r' <"$dir/.err")"
cmp -s "$dir/.before" "$dir/.after" || bad "'a?b.png' changed the folder"
[ $failed -eq 0 ] && echo "refused: 'a?b.png', status 2: $(tr -d '\r' <"$dir/.err")"
exit $status
