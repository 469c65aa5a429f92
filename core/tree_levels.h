// tree_levels.h - the tree generator's fast path: one frame computed level by level in packed
// arithmetic, then handed to the hook in the generator's depth-first order.
//
// Every square of one level is independent of the others once its clock value is known, and call
// n of a frame sees the clock after n repeated additions of the step. tree_levels_build writes
// those values into a table (by the same repeated addition), then computes each level's squares
// and apexes in packed lanes (AVX2 where the processor has it, SSE2 otherwise on x86-64, NEON on
// 64-bit ARM, one lane elsewhere) with exactly the generator's float and double operations:
// packed IEEE operations round as the scalar ones do, divisions stay divisions, nothing is fused.
// The children's bases go into the next level; tree_levels_walk then visits the nodes in
// pre-order and calls the hook with the same corners, depth and sway_clock the recursion gives.
//
// The tables are static (4 MB for depth 16, touched only as deep as a frame goes): no
// allocation, ever. Not thread-safe and not re-entrant: one frame at a time, as the generator.
#pragma once

#include <cstdint>

constexpr int TREE_LEVELS_MAX_DEPTH = 16;
constexpr uint32_t TREE_LEVELS_MAX_NODES = (uint32_t{2} << TREE_LEVELS_MAX_DEPTH) - 1;

// One call's base segment P1 = (x1, y1) to P2 = (x2, y2).
struct TreeBase {
    float x1;
    float y1;
    float x2;
    float y2;
};

// Level k of the last frame: its 2^k nodes from tree_level_nodes + 2^k - 1, in visiting order
// (node j's children are nodes 2j, first, and 2j + 1 of level k + 1).
extern TreeBase tree_level_nodes[];
// tree_level_clock[n] is sway_clock as call n of the frame (pre-order) reads it; [N] as it ends.
extern double tree_level_clock[];
// tree_level_order[n] is call n's node: its place in tree_level_nodes in the low 24 bits, its
// depth (levels still below it) in the high 8. The same for every frame of one depth.
extern uint32_t tree_level_order[];

// One frame from sway_clock on, for a tree of the given depth; sway_clock itself is left alone
// (the walk advances it). False, with nothing done, for depths beyond TREE_LEVELS_MAX_DEPTH.
bool tree_levels_build(double clock_step, bool right_first, float x1, float y1, float x2, float y2,
                       uint8_t depth);

// Which packed lanes tree_levels_build uses now, and the best this processor has: "avx2", "sse2",
// "neon" or "scalar".
const char* tree_levels_lanes();  // "avx512", "avx2", "sse2", "neon" or "scalar"
const char* tree_levels_best_lanes();
// For the tests and benchmarks: make tree_levels_build use these lanes ("scalar" is always
// there); false when this build or processor lacks them.
bool tree_levels_use_lanes(const char* name);
// fast_sin and fast_cos of count values as those lanes compute them inside the generator, for the
// tests; false when this build or processor lacks them. The lanes in use stay as they were.
bool tree_levels_trig(const char* lanes, const double* x, double* sine, double* cosine, uint32_t count);
