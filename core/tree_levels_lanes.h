// tree_levels_lanes.h - what the lanes' translation units (tree_levels_*.cpp) export to the
// generator's dispatch in tree_levels.cpp.
#pragma once

#include <cstdint>

#include "tree_levels.h"

struct TreeLevelLanes {
    const char* name;
    uint32_t nodes_at_once;  // a level's width must be a multiple of this
    void (*pass)(bool right_first, const TreeBase* in, TreeBase* out, const int32_t* index,
                 int32_t* out_index, uint32_t count, int32_t second_offset, const double* clock);
    void (*trig)(const double* x, double* sine, double* cosine,
                 uint32_t count);  // count: a multiple of the width
};

extern const TreeLevelLanes tree_levels_scalar_lanes;
#if defined(__x86_64__) || defined(_M_X64)
extern const TreeLevelLanes tree_levels_sse2_lanes;
extern const TreeLevelLanes tree_levels_avx2_lanes;
extern const TreeLevelLanes tree_levels_avx512_lanes;
#elif defined(__aarch64__)
extern const TreeLevelLanes tree_levels_neon_lanes;
#endif
