// Throughput of the fast sine and cosine and of the tree generator, against the standard functions.
#include <benchmark/benchmark.h>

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

void ignore_square(void* target, Point p1, Point p2, Point p3, Point p4, uint8_t depth) {
    benchmark::DoNotOptimize(target);
    benchmark::DoNotOptimize(p1);
    benchmark::DoNotOptimize(p2);
    benchmark::DoNotOptimize(p3);
    benchmark::DoNotOptimize(p4);
    benchmark::DoNotOptimize(depth);
}

// One whole treeview_gl frame per iteration; items are generator calls, so ns per item is per call.
template <double (*sine)(double), double (*cosine)(double)>
void tree_frame(benchmark::State& state) {
    sway_clock = OPENGL_TREE_VARIANT.clock_start;
    for (auto _ : state) {
        generate_tree<OPENGL_TREE_VARIANT, ignore_square, sine, cosine>(static_cast<void*>(nullptr), 540.0f, 700.0f, 660.0f,
                                                                    700.0f, 16);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 131071);
}
BENCHMARK(tree_frame<fast_sin, fast_cos>)->Name("draw_tree_fast")->Unit(benchmark::kMillisecond);
BENCHMARK(tree_frame<std_sin, std_cos>)->Name("draw_tree_std")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
