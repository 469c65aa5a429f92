# fresh-debian-deb.sh - sourced by fresh-debian.sh for "deb", in its mount namespace, with the
# bare system at $dir: installs the .deb $deb and nothing else, then checks what a user of it
# meets. treeview_snapshot gl 1 and gdi 1 against $reference (the build's own program, run outside);
# each viewer on an X server outside the system (Xvfb, its socket folder bound in) and on native
# Wayland (weston outside, on that X server, with kiosk-shell, which hands a new window the
# keyboard; its socket in the system's /run): the window, the caption (X11: read with xprop; Wayland:
# the viewer's own set_title request, which WAYLAND_DEBUG prints), its key, status 0.
# Uses timed, inside, servers, log and release from fresh-debian.sh; a failed check ends it.

deb_fail() { echo "$release: FAIL: $*" | tee -a "$log" >&2; exit 1; }
name=$(basename "$deb")
cp "$deb" "$dir/root/$name"
inside "dpkg-query -W -f '\${Package}\n' | sort" >"$dir/root/before"
timed "apt-get install --no-install-recommends ./$name" \
  inside "apt-get update -qq && apt-get install -y -q --no-install-recommends /root/$name >/root/apt.log 2>&1 || { cat /root/apt.log; exit 1; }"
inside "dpkg-query -W -f '\${Package}\n' | sort" >"$dir/root/after"
pulled=$(comm -13 "$dir/root/before" "$dir/root/after" | grep -vx treeview | tr '\n' ' ')
echo "$release: the .deb pulled in $(wc -w <<<"$pulled") packages: $pulled" | tee -a "$log" >&2
# What the package installed is every user's to read (the package was made under umask 077): its
# folders 0755, its files 0644 or 0755.
modes=$(inside "dpkg -L treeview | xargs stat -c '%F %a %n'" | awk '$1 == "directory" && $2 != 755 || $1 == "regular" && $3 != 644 && $3 != 755')
[[ -z "$modes" ]] || deb_fail "installed with other modes: $modes"
echo "$release: every folder of the package 0755, every file 0644 or 0755" | tee -a "$log" >&2

for viewer in gl gdi; do
  "$reference" "$viewer" 1 "$dir/root/reference-$viewer.png" || deb_fail "the build's treeview_snapshot $viewer 1 failed"
  inside "treeview_snapshot $viewer 1 /root/$viewer.png" 2>&1 | tee -a "$log" >&2 ||
    deb_fail "treeview_snapshot $viewer 1 failed in the system"
  cmp -s "$dir/root/$viewer.png" "$dir/root/reference-$viewer.png" ||
    deb_fail "treeview_snapshot $viewer 1 draws other pixels than the build's"
  echo "$release: treeview_snapshot $viewer 1: the build's picture, byte for byte" | tee -a "$log" >&2
done

# The X server, outside.
fdfile="$dir/root/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
servers+=("$!")
for _ in $(seq 300); do [[ -s "$fdfile" ]] && break; sleep 0.1; done
[[ -s "$fdfile" ]] || deb_fail "Xvfb did not start"
display=":$(head -n1 "$fdfile")"
export DISPLAY=$display
for _ in $(seq 100); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
mkdir -p "$dir/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$dir/tmp/.X11-unix"

# viewer, key, caption pattern, then the environment: runs it in the system; sets viewer_pid and
# viewer_err (its standard error, in the system's /root).
start_viewer() {
  local program=$1
  shift
  viewer_err="$dir/root/$program.err"
  chroot "$dir" env -i HOME=/root PATH="$path" "$@" "$program" 2>"$viewer_err" &
  viewer_pid=$!
}
# Waits up to 20 s for the viewer to end; sets status to its exit status, or to nothing while it
# still runs (in this shell: only its parent can wait for it).
viewer_status() {
  status=
  for _ in $(seq 200); do
    if ! kill -0 "$viewer_pid" 2>/dev/null; then
      wait "$viewer_pid" && status=0 || status=$?
      return 0
    fi
    sleep 0.1
  done
}
wait_for() {  # seconds, command...: true once the command succeeds, false when the time is up
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < end)) && kill -0 "$viewer_pid" 2>/dev/null || return 1
    sleep 0.2
  done
}

declare -A key=([treeview_gl]=Escape [treeview_gdi]=a)
# The caption once the first second's figures are in.
declare -A caption=([treeview_gl]='^OpenGL Verdalune v2\.5 , FPS: [0-9]+ .*#Rectangles: 131,071$'
                    [treeview_gdi]='^GDI Verdalune v2\.5 / FPS: [1-9][0-9]*$')

caption_of() { xprop -id "$1" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^"]*"\(.*\)"$/\1/p'; }
x11_caption_shown() { [[ "$(caption_of "$window")" =~ ${caption[$program]} ]]; }
for program in treeview_gl treeview_gdi; do
  start_viewer "$program" DISPLAY="$display"
  window=
  for _ in $(seq 300); do
    window=$(xdotool search --pid "$viewer_pid" --onlyvisible 2>/dev/null | head -n1 || true)
    [[ -n "$window" ]] || ! kill -0 "$viewer_pid" 2>/dev/null && break
    sleep 0.1
  done
  [[ -n "$window" ]] || deb_fail "$program opened no window on X11: $(cat "$viewer_err")"
  icons=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep -c 'Icon (' || true)
  [[ "$icons" == 6 ]] || deb_fail "$program on X11: _NET_WM_ICON holds $icons images, not the 6 sizes of its art"
  wait_for 30 x11_caption_shown || deb_fail "$program on X11: caption '$(caption_of "$window")': $(cat "$viewer_err")"
  shown=$(caption_of "$window")
  xdotool key --window "$window" "${key[$program]}" 2>/dev/null || true
  viewer_status
  [[ "$status" == 0 ]] || deb_fail "$program on X11: status '${status:-still running}' after ${key[$program]}: $(cat "$viewer_err")"
  echo "$release: $program on X11: its window with its icon in 6 sizes, \"$shown\", status 0 after ${key[$program]}" | tee -a "$log" >&2
done

# weston outside, on the X server, its runtime folder inside the system (/run/treeview-wayland).
runtime=/run/treeview-wayland
mkdir -m 700 "$dir$runtime"
DISPLAY=$display XDG_RUNTIME_DIR=$dir$runtime weston --backend=x11-backend.so --shell=kiosk-shell.so \
  --socket=treeview-fresh --width=1600 --height=900 --use-pixman >"$dir/root/weston.log" 2>&1 &
servers+=("$!")
for _ in $(seq 300); do [[ -S "$dir$runtime/treeview-fresh" ]] && break; sleep 0.1; done
[[ -S "$dir$runtime/treeview-fresh" ]] || deb_fail "weston did not start: $(cat "$dir/root/weston.log")"
# Keys reach weston through its window, which with no window manager sits at the screen's top
# left corner: the X server's keyboard focus follows the pointer into it.
xdotool mousemove 800 450

wayland_title() {  # the last caption the viewer asked for (libwayland 1.23 writes # for @)
  sed -n 's/.*xdg_toplevel[@#][0-9]*\.set_title("\(.*\)")$/\1/p' "$viewer_err" | tail -n1
}
wayland_caption_shown() { [[ "$(wayland_title)" =~ ${caption[$program]} ]]; }
for program in treeview_gl treeview_gdi; do
  start_viewer "$program" XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=treeview-fresh SDL_VIDEODRIVER=wayland \
    WAYLAND_DEBUG=client
  wait_for 30 wayland_caption_shown ||
    deb_fail "$program on Wayland: caption '$(wayland_title)': $(grep -v '^\[' "$viewer_err" | tail -n 20)"
  shown=$(wayland_title)
  status=
  for _ in 1 2 3 4; do
    xdotool key "${key[$program]}"
    viewer_status
    [[ -n "$status" ]] && break
  done
  [[ "$status" == 0 ]] ||
    deb_fail "$program on Wayland: status '${status:-still running}' after ${key[$program]}: $(grep -v '^\[' "$viewer_err" | tail -n 20)"
  echo "$release: $program on Wayland: its window, \"$shown\", status 0 after ${key[$program]}" | tee -a "$log" >&2
  rm -f "$viewer_err"  # the protocol log is large
done
