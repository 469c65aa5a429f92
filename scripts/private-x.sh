# private-x.sh - sourced by run.sh and scripts/watch.sh: a private virtual X server and a program's
# window on it.
#   private_x_start       starts Xvfb on a free display, exports DISPLAY; sets xvfb (its pid) and
#                         private_x_fdfile (remove it when done); non-zero when it does not start
#   window_of PID         prints the visible window of PID once there is one (up to 30 s); nothing
#                         when PID ends first or none appears

private_x_start() {
  private_x_fdfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$private_x_fdfile" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [[ -s "$private_x_fdfile" ]] && break; sleep 0.1; done
  [[ -s "$private_x_fdfile" ]] || { echo "the virtual X server did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$private_x_fdfile")"
  # Accepting connections, not only numbered (a server just ending elsewhere can delay that).
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}

window_of() {
  local pid=$1 found=
  for _ in $(seq 300); do
    found=$(xdotool search --pid "$pid" --onlyvisible 2>/dev/null | head -n1 || true)
    [[ -n "$found" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  printf '%s' "$found"
}
