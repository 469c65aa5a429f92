#!/usr/bin/env bash
# Installs what is missing, builds the programs (Release) and starts one:
#   ./run.sh        treeview_gl
#   ./run.sh gdi    treeview_gdi
#   ./run.sh web    both as web pages, served on 127.0.0.1 (scripts/run-web.sh)
#   ./run.sh --help what it does, and which of the two ways applies here
# With no display it shows the program on a private virtual X server for about five seconds,
# saves a screenshot, prints it and the last caption, ends the program with Escape and reports
# its exit status.
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<EOF
usage: $0 [gl|gdi|web]
Installs what is missing with apt-get (its first line says which packages), builds the programs
(Release) and starts one:
  gl    treeview_gl, the default: 131,071 squares a frame with OpenGL; Escape ends it
  gdi   treeview_gdi: 4,095 squares a frame on an off-screen canvas; any key ends it
  web   both as web pages (emscripten), served on 127.0.0.1; the addresses are printed
With no display (neither DISPLAY nor WAYLAND_DISPLAY set) it shows the program on a private
virtual X server for about five seconds instead, saves a screenshot under out/, prints its path
and the last caption, ends the program with Escape and reports its exit status.
EOF
  if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
    echo "Here: a display is set, so the program opens its window there."
  else
    echo "Here: no display is set, so the program runs on the virtual X server and is screenshot."
  fi
}

case "${1:-gl}" in
  gl)  program=treeview_gl ;;
  gdi) program=treeview_gdi ;;
  web) exec scripts/run-web.sh ;;
  -h|--help) usage; exit 0 ;;
  *)   usage >&2; exit 2 ;;
esac

scripts/install-deps.sh run
cmake --preset programs >/dev/null
cmake --build --preset programs -j "$(nproc)" --target "$program"
binary="build/programs/$program"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$binary"
fi

echo "no display: showing $program on a private virtual X server for about five seconds"
mkdir -p out
source scripts/private-x.sh
xvfb=
private_x_fdfile=
program_pid=
cleanup() {
  kill "$program_pid" 2>/dev/null || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null || true
  rm -f "$private_x_fdfile"
}
trap cleanup EXIT
private_x_start || exit 1

"$binary" &
program_pid=$!
window=$(window_of "$program_pid")
if [[ -z "$window" ]]; then
  wait "$program_pid" && status=0 || status=$?
  program_pid=
  echo "$program opened no window (exit status $status)" >&2
  exit 1
fi

sleep 5
shot="out/$program.png"
import -window "$window" "$shot"
caption=$(xprop -id "$window" _NET_WM_NAME | sed 's/^[^"]*"\(.*\)"$/\1/')
echo "screenshot: $(pwd)/$shot"
echo "last caption: $caption"
# The program may be gone before the key is released (treeview_gdi ends on the press).
xdotool key --window "$window" Escape 2>/dev/null || true
wait "$program_pid" && status=0 || status=$?
program_pid=
echo "$program ended with exit status $status"
exit "$status"
