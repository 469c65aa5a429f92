#!/usr/bin/env bash
# What a frame costs a running viewer, side against side, rounds alternating in one run on a private
# virtual X server: minor page faults a frame (the whole process), the main thread's CPU a frame
# (user + system, /proc/PID/task/PID/stat), the whole process's CPU a frame, and frames a second.
#   scripts/bench-frame.sh [gl|gdi] [ROUNDS] [SECONDS]       (defaults: gl 3 10)
#     gl:  treeview_gl against bare_gl_loop, the viewer's OpenGL calls alone with the C library's
#          allocator at its defaults (tests/bench/bare_gl_loop.cpp);
#     gdi: treeview_gdi as built against treeview_gdi with glibc told to keep its heap
#          (GLIBC_TUNABLES, the settings treeview_gl makes itself), and each thread's share.
#   BENCH_EXTRA="NAME=PROGRAM" adds a side (an older build, say); BENCH_WARMUP captions (default 3)
#   are passed over before each side's measuring starts.
# Each side is started afresh in each round, the order of the sides turning round by round. The
# counts run from one caption rewrite to the last one SECONDS later, so the frames between them are
# exact (each caption counts its window's frames but the one that rewrites it). Builds the release
# preset's programs first.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-gl}
rounds=${2:-3}
seconds=${3:-10}
warmup=${BENCH_WARMUP:-3}
case "$mode" in
  gl)  names=(treeview_gl bare_loop)
       commands=("build/release/treeview_gl" "build/release/tests/bare_gl_loop")
       targets=(treeview_gl bare_gl_loop) key=Escape ;;
  gdi) tunables=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=1073741824
       names=(treeview_gdi gdi_kept_heap)
       commands=("build/release/treeview_gdi" "env GLIBC_TUNABLES=$tunables build/release/treeview_gdi")
       targets=(treeview_gdi) key=space ;;
  *)   echo "usage: $0 [gl|gdi] [ROUNDS] [SECONDS]" >&2; exit 2 ;;
esac
[[ "$rounds" =~ ^[1-9][0-9]*$ && "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [gl|gdi] [ROUNDS] [SECONDS]" >&2; exit 2; }
if [[ -n "${BENCH_EXTRA:-}" ]]; then names+=("${BENCH_EXTRA%%=*}"); commands+=("${BENCH_EXTRA#*=}"); fi
scripts/install-deps.sh test
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target "${targets[@]}" >/dev/null

source scripts/private-x.sh
xvfb=
private_x_fdfile=
out=$(mktemp -d)
pid=
trap '[[ -n "$pid" ]] && kill "$pid" 2>/dev/null; [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null; rm -rf "$out" "$private_x_fdfile"' EXIT
private_x_start || exit 1
export DBUS_SESSION_BUS_ADDRESS=disabled:
tick=$(getconf CLK_TCK)

# One line per task of $pid: "tid minflt utime stime" (fields 10, 14, 15 of its stat, after the name).
task_counts() {
  local stat
  for stat in /proc/"$pid"/task/*/stat; do
    local line
    line=$(<"$stat") || continue
    local tid=${line%% *}
    local rest=(${line##*) })
    printf '%s %s %s %s\n' "$tid" "${rest[7]}" "${rest[11]}" "${rest[12]}"
  done
}

# Runs side $1 once and appends one line to $results: "name frames seconds faults main_ticks process_ticks
# [thread:ticks:faults ...]", the threads numbered in the order they were made (the main one first).
measure() {
  local name=$1 command=$2
  $command >/dev/null 2>&1 &
  pid=$!
  local window=
  # A start can take long on a loaded machine: up to two minutes while the program runs.
  for _ in 1 2 3 4; do
    window=$(window_of "$pid")
    [[ -n "$window" ]] && break
    kill -0 "$pid" 2>/dev/null || break
  done
  [[ -n "$window" ]] || { echo "$name: no window" >&2; exit 1; }
  local seen=0 frames=0 start_time= start_file="$out/start" end_file="$out/end" end_time=
  while read -r line; do
    local now=$EPOCHREALTIME
    [[ "$line" =~ FPS:\ ([0-9]+) ]] || continue
    seen=$((seen + 1))
    (( seen <= warmup )) && continue
    if [[ -z "$start_time" ]]; then
      start_time=$now
      task_counts >"$start_file"
      continue
    fi
    frames=$((frames + BASH_REMATCH[1] + 1))
    end_time=$now
    task_counts | sort -n >"$end_file"
    awk -v a="$start_time" -v b="$now" -v s="$seconds" 'BEGIN { exit !(b - a >= s) }' && break
  done < <(xprop -spy -id "$window" _NET_WM_NAME 2>/dev/null)
  xdotool key --window "$window" "$key" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  local main=$pid
  pid=
  (( frames > 0 )) || { echo "$name: no caption counted (did it end early?)" >&2; exit 1; }
  awk -v round="$round" -v name="$name" -v main="$main" -v frames="$frames" -v t0="$start_time" -v t1="$end_time" '
    FNR == 1 { file++ }
    file == 1 { f0[$1] = $2; c0[$1] = $3 + $4; next }
    { tids[++n] = $1; f1[$1] = $2; c1[$1] = $3 + $4 }
    END {
      line = sprintf("%s %d %.3f", name, frames, t1 - t0)
      faults = 0; ticks = 0
      for (i = 1; i <= n; i++) { t = tids[i]; faults += f1[t] - f0[t]; ticks += c1[t] - c0[t] }
      line = line sprintf(" %d %d %d", faults, c1[main] - c0[main], ticks)
      for (i = 1; i <= n; i++) { t = tids[i]; line = line sprintf(" %d:%d:%d", i, c1[t] - c0[t], f1[t] - f0[t]) }
      print round, line
    }' "$start_file" "$end_file" >>"$results"
}

results="$out/results"
echo "$mode: $rounds rounds of ${seconds} s, sides alternating; minor faults and CPU a frame from /proc"
for ((round = 1; round <= rounds; round++)); do
  count=${#names[@]}
  for ((k = 0; k < count; k++)); do
    i=$(( (k + round - 1) % count ))
    measure "${names[i]}" "${commands[i]}"
  done
done

awk -v tick="$tick" -v mode="$mode" '
  {
    round = $1; name = $2; frames = $3; secs = $4
    if (!(name in seen)) { seen[name] = 1; order[++sides] = name }
    fault = $5 / frames; cpu = 1000 * $6 / tick / frames; all = 1000 * $7 / tick / frames; fps = frames / secs
    printf "round %d %-14s %5d frames %8d faults %8.1f faults/frame %7.1f ms main CPU/frame %7.1f ms all CPU/frame %6.2f FPS\n",
           round, name, frames, $5, fault, cpu, all, fps
    if (mode == "gdi") {
      # treeview_gdi makes its window thread as the window opens, the GDI layer its drawing thread
      # at the first copy.
      label[1] = "viewer"; label[2] = "window"; label[3] = "drawing"
      for (i = 8; i <= NF; i++) {
        split($i, part, ":")
        printf "        thread %d %-8s %7.2f ms CPU/frame %8.2f faults/frame\n", part[1], label[part[1]], 1000 * part[2] / tick / frames, part[3] / frames
      }
    }
    sum_fault[name] += fault; sum_cpu[name] += cpu; sum_all[name] += all; sum_fps[name] += fps; n[name]++
    round_fps[name, round] = fps; round_cpu[name, round] = cpu
  }
  END {
    print ""
    printf "%-14s %12s %18s %17s %8s\n", "mean", "faults/frame", "main CPU ms/frame", "all CPU ms/frame", "FPS"
    for (s = 1; s <= sides; s++) {
      k = order[s]
      printf "%-14s %12.1f %18.1f %17.1f %8.2f\n", k, sum_fault[k] / n[k], sum_cpu[k] / n[k], sum_all[k] / n[k], sum_fps[k] / n[k]
    }
    a = order[1]
    for (s = 2; s <= sides; s++) {
      b = order[s]
      printf "%s / %s: main CPU a frame %.3fx, FPS %.3fx (means);", a, b, sum_cpu[a] / sum_cpu[b], sum_fps[a] / sum_fps[b]
      printf " per round FPS"
      for (r = 1; (a, r) in round_fps; r++) printf " %.2fx", round_fps[a, r] / round_fps[b, r]
      printf ", main CPU"
      for (r = 1; (a, r) in round_cpu; r++) printf " %.2fx", round_cpu[a, r] / round_cpu[b, r]
      print ""
    }
  }' "$results"
