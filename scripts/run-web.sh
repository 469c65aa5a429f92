#!/usr/bin/env bash
# ./run.sh web: builds the web preset, serves build/web on 127.0.0.1 (any free port) and prints
# the site's and the two pages' addresses. With a display it serves until Ctrl+C; without one it shows each page
# in a headless chromium for about five seconds, saves a screenshot under out/, prints it and the
# last caption, ends the page with Escape and reports its exit status, as the X run does.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh web
export NODE_PATH=/usr/share/nodejs
start=$(date +%s%N)
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)" --target treeview_gl treeview_gdi
tenths=$(( ($(date +%s%N) - start) / 100000000 ))
echo "web build: $((tenths / 10)).$((tenths % 10)) s"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  echo "serving $(pwd)/build/web; open in a browser (Ctrl+C stops):"
  echo "  http://127.0.0.1:$port/   (both viewers)"
  echo "  http://127.0.0.1:$port/treeview_gl.html"
  echo "  http://127.0.0.1:$port/treeview_gdi.html"
  exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web
fi

echo "no display: showing each page in a headless chromium for about five seconds"
mkdir -p out
exec /usr/bin/python3 scripts/web_shot.py build/web out
