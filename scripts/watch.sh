#!/usr/bin/env bash
# Runs a viewer on a private virtual X server for a while and prints, every few seconds, the frame
# count its caption shows and its resident memory; then ends it with its key.
#   scripts/watch.sh gl|gdi SECONDS [EVERY]     (the release build's programs; EVERY defaults to 5 s)
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  gl)  program=build/release/treeview_gl;  key=Escape ;;
  gdi) program=build/release/treeview_gdi; key=space ;;
  *)   echo "usage: $0 gl|gdi SECONDS [EVERY]" >&2; exit 2 ;;
esac
seconds=${2:?usage: $0 gl|gdi SECONDS [EVERY]}
every=${3:-5}
[[ -x "$program" ]] || { echo "no $program: build the release preset first" >&2; exit 1; }
source scripts/private-x.sh
xvfb=
private_x_fdfile=
trap '[[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null; rm -f "$private_x_fdfile"' EXIT
private_x_start || exit 1
"$program" &
pid=$!
window=$(window_of "$pid")
[[ -n "$window" ]] || { echo "no window" >&2; kill "$pid" 2>/dev/null; exit 1; }
start=$SECONDS
printf '%8s %6s %10s\n' seconds FPS RSS_MB
while (( SECONDS - start < seconds )); do
  sleep "$every"
  fps=$(xprop -id "$window" _NET_WM_NAME | sed -n 's/.*FPS: \([0-9]*\).*/\1/p')
  rss=$(awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status")
  printf '%8d %6s %10s\n' $((SECONDS - start)) "${fps:--}" "$rss"
done
xdotool key --window "$window" "$key" 2>/dev/null || true
wait "$pid" && status=0 || status=$?
echo "ended with status $status"
