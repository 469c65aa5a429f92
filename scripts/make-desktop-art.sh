#!/usr/bin/env bash
# Makes the committed pictures from the programs' own frames (treeview_snapshot) with ImageMagick:
# the application icons (desktop/icons/hicolor/SIZE/apps/*.png, the tree's crown and trunk cut to
# a square) and the README's animations of each tree's sway (docs/*.webp, animated WebP).
#   scripts/make-desktop-art.sh [BUILD_DIR]    (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
snapshot="${1:-build/release}/treeview_snapshot"
[[ -x "$snapshot" ]] || { echo "no $snapshot: build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Icons: frame 50, cut to the tree (trimmed of its background) and made square on that background.
"$snapshot" gl 50 "$work/gl.png"
"$snapshot" gdi 50 "$work/gdi.png"
for viewer in gl gdi; do
  background=$([[ $viewer == gl ]] && echo "rgb(96,96,96)" || echo white)
  convert "$work/$viewer.png" -bordercolor "$background" -border 1 -fuzz 2% -trim +repage "$work/$viewer-tree.png"
  side=$(identify -format '%[fx:max(w,h)+16]' "$work/$viewer-tree.png")
  convert "$work/$viewer-tree.png" -background "$background" -gravity south -extent "${side}x${side}" "$work/$viewer-square.png"
  for size in 16 24 32 48 64 128 256; do
    mkdir -p "desktop/icons/hicolor/${size}x${size}/apps"
    convert "$work/$viewer-square.png" -resize "${size}x${size}" -strip "desktop/icons/hicolor/${size}x${size}/apps/treeview_$viewer.png"
  done
done

# Animations: 40 frames, 80 ms each, 40 % of the size.
for viewer in gl gdi; do
  frames=()
  for frame in $(seq 1 3 118); do
    "$snapshot" "$viewer" "$frame" "$work/$viewer-$frame.png"
    frames+=("$work/$viewer-$frame.png")
  done
  convert -delay 8 -loop 0 "${frames[@]}" -resize 40% -quality 70 "docs/treeview_${viewer}_sway.webp"
done
echo "made desktop/icons and docs/treeview_{gl,gdi}_sway.webp"
