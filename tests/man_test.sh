#!/bin/sh
# man_test.sh MAN_DIR: each man page there formats without a warning from man (groff -ww), has
# the NAME line lexgrog (and so apropos and whatis) reads, and names itself in its title line.
# Status 77 (skipped) without man-db.
set -eu
dir=$1
if ! command -v man >/dev/null || ! command -v lexgrog >/dev/null; then
  echo "man-db is not installed"
  exit 77
fi
status=0
for page in "$dir"/*.[0-9]; do
  name=$(basename "$page")
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l -Tutf8 "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "FAIL: man warns on $name: $warnings"; status=1; }
  program=${name%.*}
  section=${name##*.}
  lexgrog "$page" | grep -q "\"$program - " || { echo "FAIL: lexgrog finds no NAME line in $name"; status=1; }
  upper=$(echo "$program" | tr '[:lower:]' '[:upper:]')
  grep -q "^\.TH $upper $section " "$page" || { echo "FAIL: $name's title line is not .TH $upper $section"; status=1; }
  [ $status -eq 0 ] && echo "ok: $name"
done
exit $status
