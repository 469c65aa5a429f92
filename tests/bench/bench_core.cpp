// Throughput of the fast sine and cosine and of the tree generator, against the standard functions.
#include <benchmark/benchmark.h>

#include <bit>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "tree.h"

namespace {

double std_sin(double x) { return std::sin(x); }
double std_cos(double x) { return std::cos(x); }

// Angles like the generator's: a few hundred radians either side of zero.
std::vector<double> angles() {
    std::vector<double> values(4096);
    for (size_t i = 0; i < values.size(); i++) values[i] = -170.0 + 0.0831 * static_cast<double>(i);
    return values;
}

template <double (*function)(double)>
void trig(benchmark::State& state) {
    const std::vector<double> values = angles();
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : values) sum += function(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(values.size()));
}
BENCHMARK(trig<fast_sin>)->Name("fast_sin");
BENCHMARK(trig<std_sin>)->Name("std_sin");
BENCHMARK(trig<fast_cos>)->Name("fast_cos");
BENCHMARK(trig<std_cos>)->Name("std_cos");

// The no-op hook of the generator benchmarks: it keeps every value it is given (so no part of a
// square can be left uncomputed) at the cost of a few integer operations; the sum is read after
// each frame.
uint32_t square_sum = 0;
void ignore_square(void*, Point p1, Point p2, Point p3, Point p4, uint8_t depth) {
    uint32_t sum = depth;
    for (const Point& p : {p1, p2, p3, p4})
        sum ^= std::bit_cast<uint32_t>(p.x) + std::bit_cast<uint32_t>(p.y);
    square_sum += sum;
}

// One whole treeview_gl frame per iteration; items are generator calls, so ns per item is per call.
// The same no-op hook throughout: the plain recursion (with the fast and with the standard sine
// and cosine) against the level-by-level generator in each kind of lanes this processor has.
template <double (*sine)(double), double (*cosine)(double)>
void tree_frame_reference(benchmark::State& state) {
    sway_clock = OPENGL_TREE_VARIANT.clock_start;
    for (auto _ : state) {
        generate_tree_reference<OPENGL_TREE_VARIANT, ignore_square, sine, cosine>(
            static_cast<void*>(nullptr), 540.0f, 700.0f, 660.0f, 700.0f, 16);
        benchmark::DoNotOptimize(square_sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 131071);
}
BENCHMARK(tree_frame_reference<fast_sin, fast_cos>)
    ->Name("draw_tree_reference")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(tree_frame_reference<std_sin, std_cos>)->Name("draw_tree_std")->Unit(benchmark::kMillisecond);

void tree_frame_levels(benchmark::State& state, const char* lanes) {
    if (!tree_levels_use_lanes(lanes)) {
        state.SkipWithError("these lanes are not available here");
        return;
    }
    sway_clock = OPENGL_TREE_VARIANT.clock_start;
    for (auto _ : state) {
        generate_tree<OPENGL_TREE_VARIANT, ignore_square>(static_cast<void*>(nullptr), 540.0f, 700.0f, 660.0f,
                                                          700.0f, 16);
        benchmark::DoNotOptimize(square_sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 131071);
    tree_levels_use_lanes(tree_levels_best_lanes());
}
BENCHMARK_CAPTURE(tree_frame_levels, best, tree_levels_best_lanes())
    ->Name("draw_tree_fast")
    ->Unit(benchmark::kMillisecond);
#if defined(__x86_64__)
BENCHMARK_CAPTURE(tree_frame_levels, avx2, "avx2")
    ->Name("draw_tree_fast_avx2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(tree_frame_levels, sse2, "sse2")
    ->Name("draw_tree_fast_sse2")
    ->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_CAPTURE(tree_frame_levels, scalar, "scalar")
    ->Name("draw_tree_fast_scalar")
    ->Unit(benchmark::kMillisecond);

// The ratio the generator is judged by, on a shared machine: reference and fast frames alternate
// (the order swapping every round) in one run, each timed alone; medians per side.
void draw_tree_alternating(benchmark::State& state, const char* lanes) {
    if (!tree_levels_use_lanes(lanes)) {
        state.SkipWithError("these lanes are not available here");
        return;
    }
    std::vector<double> reference;
    std::vector<double> fast;
    const auto seconds = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    const auto time_reference = [&] {
        const double start = seconds();
        generate_tree_reference<OPENGL_TREE_VARIANT, ignore_square>(static_cast<void*>(nullptr), 540.0f,
                                                                    700.0f, 660.0f, 700.0f, 16);
        reference.push_back(seconds() - start);
    };
    const auto time_fast = [&] {
        const double start = seconds();
        generate_tree<OPENGL_TREE_VARIANT, ignore_square>(static_cast<void*>(nullptr), 540.0f, 700.0f, 660.0f,
                                                          700.0f, 16);
        fast.push_back(seconds() - start);
    };
    sway_clock = OPENGL_TREE_VARIANT.clock_start;
    for (auto _ : state) {
        if (reference.size() % 2 == 0) {
            time_reference();
            time_fast();
        } else {
            time_fast();
            time_reference();
        }
        benchmark::DoNotOptimize(square_sum);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["reference_ns_per_call"] = 1e9 * median(reference) / 131071;
    state.counters["fast_ns_per_call"] = 1e9 * median(fast) / 131071;
    state.counters["speedup"] = median(reference) / median(fast);
    state.SetLabel(tree_levels_lanes());
    tree_levels_use_lanes(tree_levels_best_lanes());
}
BENCHMARK_CAPTURE(draw_tree_alternating, best, tree_levels_best_lanes())
    ->Name("draw_tree_alternating")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
#if defined(__x86_64__)
BENCHMARK_CAPTURE(draw_tree_alternating, avx2, "avx2")
    ->Name("draw_tree_alternating_avx2")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
#endif

// The clock at the start of a frame far on, as treeview_snapshot finds it: one treeview_gl frame's
// additions one by one against 999,999 frames' (1.3 x 10^11 additions) at once.
void clock_one_frame_of_additions(benchmark::State& state) {
    for (auto _ : state) {
        double clock = OPENGL_TREE_VARIANT.clock_start;
        double step = OPENGL_TREE_VARIANT.clock_step;
        benchmark::DoNotOptimize(step);
        for (uint32_t i = 0; i < 131071; i++) clock = clock + step;
        benchmark::DoNotOptimize(clock);
    }
}
BENCHMARK(clock_one_frame_of_additions)->Name("clock_one_frame_by_additions")->Unit(benchmark::kMicrosecond);

void clock_after_frames(benchmark::State& state) {
    uint32_t frames = 999999;
    for (auto _ : state) {
        benchmark::DoNotOptimize(frames);
        benchmark::DoNotOptimize(
            sway_clock_after_frames(OPENGL_TREE_VARIANT, OPENGL_TREE_VARIANT.clock_start, frames));
    }
}
BENCHMARK(clock_after_frames)->Name("clock_after_999999_frames")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
