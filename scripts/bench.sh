#!/usr/bin/env bash
# Builds the release tree and runs every benchmark, then prints one table with the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target bench_core bench_gl_frame bench_gdi >/dev/null

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
build/release/tests/bench_core --benchmark_format=csv >"$out/core.csv" 2>/dev/null
build/release/tests/bench_gl_frame --benchmark_format=csv >"$out/gl.csv" 2>/dev/null
build/release/tests/bench_gdi --benchmark_format=csv >"$out/gdi.csv" 2>/dev/null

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
    printf "%-34s %11.2f ns\n", "draw_tree per call, fast", 1e9 / ips["draw_tree_fast"]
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
    print ""
    printf "%-34s %12.2fx\n", "fast_sin / std::sin", ips["fast_sin"] / ips["std_sin"]
    printf "%-34s %12.2fx\n", "fast_cos / std::cos", ips["fast_cos"] / ips["std_cos"]
    printf "%-34s %12.2fx\n", "draw_tree fast / std", ips["draw_tree_fast"] / ips["draw_tree_std"]
    printf "%-34s %12.2fx\n", "GL worst / median of frames 1-88", v["gl_sway", "worst_over_first_phase_median"]
    printf "%-34s %12.2fx\n", "GL no workaround / workaround", v["gl_sway", "exact_median_ms"] / v["gl_sway", "viewer_median_ms"]
    printf "%-34s %11.2f %%\n", "host + viewer added to the driver", v["gl_sway", "added_pct"]
    printf "%-34s %11.2f %%\n", "caption statistics added", v["gl_sway", "statistics_pct"]
    printf "%-34s %12.2fx\n", "our fill time / cairo fill time", t["gdi_fill"] / t["cairo_fill"]
  }' "$out/core.csv" "$out/gl.csv" "$out/gdi.csv"
