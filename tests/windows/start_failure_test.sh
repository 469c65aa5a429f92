#!/bin/sh
# start_failure_test.sh WINE NO_CONSOLE_START PROGRAM: a viewer that cannot start (here: an X
# server without GLX, so Wine offers no OpenGL pixel format) says why in one line and exits with
# status 1; with standard error (started from a terminal) the line goes there, without (started
# as Explorer starts a GUI program, through no_console_start.exe) into a message box titled with
# the program's name. Status 77 (skipped) without Wine or Xvfb.
set -eu
wine=$1
helper=$2
program=$3
name=$(basename "$program" .exe)
[ -x "$wine" ] || { echo "no Wine at '$wine'"; exit 77; }
command -v Xvfb >/dev/null || { echo "no Xvfb"; exit 77; }
dir=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || kill "$xvfb"; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -extension GLX 3>"$dir/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 300); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"
status=0
bad() { echo "FAIL: $*"; status=1; }
line="$name: cannot open an OpenGL window: no OpenGL pixel format"
# The prefix made before the program runs: windows made while wineboot builds it can fail. The
# session wineboot starts (services, the desktop's explorer.exe) is kept for the whole test, so
# that those processes hold wineboot's output and not the program's: one of them crashing (Wine's
# explorer sometimes does on a display without GLX) would otherwise write into what is checked.
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
"$wineserver" -p 600 >/dev/null 2>&1 || true
trap '"$wineserver" -k >/dev/null 2>&1; [ -z "$xvfb" ] || kill "$xvfb"; rm -rf "$dir"' EXIT
"$wine" wineboot -i >/dev/null 2>&1 || true

code=0
"$wine" "$program" >"$dir/out" 2>"$dir/err" || code=$?
[ "$code" = 1 ] || bad "from a terminal: status $code"
[ ! -s "$dir/out" ] || bad "from a terminal: standard output '$(cat "$dir/out")'"
[ "$(tr -d '\r' <"$dir/err" | wc -l)" = 1 ] && tr -d '\r' <"$dir/err" | grep -q "^$line" ||
  bad "from a terminal: standard error '$(cat "$dir/err")'"

"$wine" "$helper" "$program" | tr -d '\r' >"$dir/box" || true
sed -n 1p "$dir/box" | grep -qx "title: $name" || bad "without a console: $(cat "$dir/box")"
sed -n 2p "$dir/box" | grep -q "^text: $line" || bad "without a console: $(cat "$dir/box")"
sed -n 3p "$dir/box" | grep -qx "status: 1" || bad "without a console: $(cat "$dir/box")"
[ $status -eq 0 ] && echo "$name: the line on standard error, or in a message box without one; status 1"
exit $status
