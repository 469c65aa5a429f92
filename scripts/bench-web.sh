#!/usr/bin/env bash
# The web pages' benchmark (tests/web/bench_web.py): builds the release and web presets, then in
# one run, alternating, treeview_gdi's page against a bare page doing only the same pause, and
# treeview_gl's page against the native treeview_gl on a private Xvfb; prints both ratios, the
# pages' wasm sizes (raw, gzip, brotli) and the web build's time (from a clean web build tree).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
export NODE_PATH=/usr/share/nodejs
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target treeview_gl treeview_snapshot >/dev/null
rm -rf build/web
start=$(date +%s%N)
cmake --preset web >/dev/null
cmake --build --preset web -j "$(nproc)" >/dev/null
tenths=$(( ($(date +%s%N) - start) / 100000000 ))
echo "web build from a clean tree (configure included, -j$(nproc)): $((tenths / 10)).$((tenths % 10)) s"
for page in treeview_gl treeview_gdi; do
  wasm=build/web/$page.wasm
  compressed="gzip -9 $(gzip -9c "$wasm" | wc -c)"
  if command -v brotli >/dev/null; then compressed+=", brotli -q 11 $(brotli -c -q 11 "$wasm" | wc -c)"; fi
  echo "$page.wasm: $(stat -c %s "$wasm") bytes ($compressed; $page.js $(stat -c %s build/web/$page.js))"
done

source scripts/private-x.sh
xvfb=
private_x_fdfile=
trap '[[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null; rm -f "$private_x_fdfile"' EXIT
private_x_start
/usr/bin/python3 tests/web/bench_web.py build/web build/release/treeview_gl
