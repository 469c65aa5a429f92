#!/bin/sh
# dpi_change_test.sh WINE PROGRAM: runs dpi_change_test.exe under Wine on a private Xvfb (a window
# needs a display). Status 77 (skipped) without Wine or Xvfb.
set -eu
wine=$1
program=$2
[ -x "$wine" ] || { echo "no Wine at '$wine'"; exit 77; }
command -v Xvfb >/dev/null || { echo "no Xvfb"; exit 77; }
dir=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || kill "$xvfb"; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 300); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
trap '"$wineserver" -k >/dev/null 2>&1; [ -z "$xvfb" ] || kill "$xvfb"; rm -rf "$dir"' EXIT
code=0
"$wine" "$program" >"$dir/out" 2>"$dir/err" || code=$?
tr -d '\r' <"$dir/out"
[ "$code" = 0 ] || { echo "FAIL: status $code: $(tr -d '\r' <"$dir/err")"; exit 1; }
[ "$(grep -c ': ok' "$dir/out")" = 3 ] || { echo "FAIL: not every case ran"; exit 1; }
