#!/usr/bin/env bash
# Builds the release tree and runs every benchmark, then prints one table with the ratios.
# (scripts/bench-frame.sh measures the running programs themselves: faults, CPU and FPS a frame.)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target bench_core bench_gl_frame bench_gdi >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Google Benchmark's CSV holds one set of counters a run: benchmarks with their own counters run alone.
build/release/tests/bench_core --benchmark_format=csv --benchmark_filter='^(fast|std)_|^draw_tree_(reference|std|fast)' >"$out/core.csv" 2>/dev/null
build/release/tests/bench_core --benchmark_format=csv --benchmark_filter='^draw_tree_alternating' >"$out/core_ratio.csv" 2>/dev/null
build/release/tests/bench_gl_frame --benchmark_format=csv >"$out/gl.csv" 2>/dev/null
build/release/tests/bench_gdi --benchmark_format=csv --benchmark_filter='canvas|fill|present' >"$out/gdi.csv" 2>/dev/null
build/release/tests/bench_gdi --benchmark_format=csv --benchmark_filter='caption_rate' >"$out/gdi_caption.csv" 2>/dev/null

# CSV columns: name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,
# label,error_occurred,error_message[,counters...]
awk -F, '
  FNR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[FILENAME, h] = i }; next }
  {
    name = $1; gsub(/"/, "", name); sub(/\/.*/, "", name)
    t[name] = $3; unit[name] = $5
    if ($7 != "") ips[name] = $7
    for (k in col) { split(k, part, SUBSEP); if (part[1] == FILENAME) v[name, part[2]] = $(col[k]) }
  }
  END {
    printf "%-34s %14s\n", "benchmark", "figure"
    printf "%-34s %11.1f M/s\n", "fast_sin", ips["fast_sin"] / 1e6
    printf "%-34s %11.1f M/s\n", "std::sin", ips["std_sin"] / 1e6
    printf "%-34s %11.1f M/s\n", "fast_cos", ips["fast_cos"] / 1e6
    printf "%-34s %11.1f M/s\n", "std::cos", ips["std_cos"] / 1e6
    printf "%-34s %11.2f ns\n", "draw_tree per call, levels", v["draw_tree_alternating", "fast_ns_per_call"]
    printf "%-34s %11.2f ns\n", "draw_tree per call, recursion", v["draw_tree_alternating", "reference_ns_per_call"]
    printf "%-34s %11.2f ns\n", "draw_tree per call, std", 1e9 / ips["draw_tree_std"]
    printf "%-34s %11.2f ms\n", "OpenGL frame, viewer, median", v["gl_sway", "viewer_median_ms"]
    printf "%-34s %11.2f ms\n", "OpenGL frame, viewer, worst", v["gl_sway", "viewer_worst_ms"]
    printf "%-34s %11.2f ms\n", "  median of frames 1-88", v["gl_sway", "viewer_first_phase_median_ms"]
    printf "%-34s %11.2f ms\n", "OpenGL frame, no workaround, median", v["gl_sway", "exact_median_ms"]
    printf "%-34s %11.2f ms\n", "OpenGL frame, no workaround, worst", v["gl_sway", "exact_worst_ms"]
    printf "%-34s %11.2f ms\n", "OpenGL frame, without statistics", v["gl_sway", "plain_median_ms"]
    printf "%-34s %11.2f ms\n", "OpenGL frame, driver calls alone", v["gl_sway", "driver_median_ms"]
    printf "%-34s %11.1f us\n", "GDI canvas frame (clear + tree)", t["gdi_canvas_frame"]
    printf "%-34s %11.1f us\n", "4,095 fills, our GDI layer", t["gdi_fill"]
    printf "%-34s %11.1f us\n", "4,095 fills, cairo (no antialias)", t["cairo_fill"]
    printf "%-34s %11.1f us\n", "GDI present (BitBlt until shown)", t["gdi_present"]
    printf "%-34s %11.1f us\n", "GDI present (BitBlt, hand-over)", t["gdi_present_hand_over"]
    printf "%-34s %11.0f\n", "GDI caption FPS, viewer pass", v["gdi_caption_rate", "viewer_fps"]
    printf "%-34s %11.0f\n", "GDI caption FPS, pause alone", v["gdi_caption_rate", "pause_only_fps"]
    printf "%-34s %11.1f us\n", "  paced pass: clear", v["gdi_caption_rate", "paced_clear_us"]
    printf "%-34s %11.1f us\n", "  paced pass: 4,095 squares", v["gdi_caption_rate", "paced_draw_us"]
    printf "%-34s %11.1f us\n", "  paced pass: present", v["gdi_caption_rate", "paced_present_us"]
    print ""
    printf "%-34s %12.2fx\n", "fast_sin / std::sin", ips["fast_sin"] / ips["std_sin"]
    printf "%-34s %12.2fx\n", "fast_cos / std::cos", ips["fast_cos"] / ips["std_cos"]
    printf "%-34s %12.2fx\n", "draw_tree levels / recursion", v["draw_tree_alternating", "speedup"]
    printf "%-34s %12.2fx\n", "recursion fast / std trig", ips["draw_tree_reference"] / ips["draw_tree_std"]
    printf "%-34s %12.2fx\n", "GL worst / median of frames 1-88", v["gl_sway", "worst_over_first_phase_median"]
    printf "%-34s %12.2fx\n", "GL no workaround / workaround", v["gl_sway", "exact_median_ms"] / v["gl_sway", "viewer_median_ms"]
    printf "%-34s %12.2fx\n", "GL no workaround, 101-291 / 1-81", v["gl_sway", "exact_late_median_ms"] / v["gl_sway", "exact_first_phase_median_ms"]
    printf "%-34s %11.2f %%\n", "host + viewer added to the driver", v["gl_sway", "added_pct"]
    printf "%-34s %11.2f %%\n", "caption statistics added", v["gl_sway", "statistics_pct"]
    printf "%-34s %12.2fx\n", "our fill time / cairo fill time", t["gdi_fill"] / t["cairo_fill"]
    printf "%-34s %12.2fx\n", "GDI caption FPS / pause alone", v["gdi_caption_rate", "ratio"]
  }' "$out/core.csv" "$out/core_ratio.csv" "$out/gl.csv" "$out/gdi.csv" "$out/gdi_caption.csv"
