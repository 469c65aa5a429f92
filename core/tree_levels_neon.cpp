// tree_levels_neon.cpp - the tree's levels two lanes at a time with NEON, which every 64-bit ARM
// processor has. The doubles' operations are IEEE ones like the scalar ones; -ffp-contract=off
// keeps GCC from fusing a multiply with an add (it would by default on this target).
#include <arm_neon.h>

#include <cstdint>

#include "fast_trig.h"  // the constants only
#include "tree_levels_lanes.h"

namespace {

struct NeonLanes {
    static constexpr uint32_t N = 2;
    using F = float32x2_t;
    using D = float64x2_t;
    using I = int32x2_t;
    static F sub_f(F a, F b) { return vsub_f32(a, b); }
    static F add_f(F a, F b) { return vadd_f32(a, b); }
    static D widen(F a) { return vcvt_f64_f32(a); }
    static F narrow(D a) { return vcvt_f32_f64(a); }
    static D add(D a, D b) { return vaddq_f64(a, b); }
    static D sub(D a, D b) { return vsubq_f64(a, b); }
    static D mul(D a, D b) { return vmulq_f64(a, b); }
    static D div(D a, D b) { return vdivq_f64(a, b); }
    static D load(const double* x) { return vld1q_f64(x); }
    static void store(double* out, D value) { vst1q_f64(out, value); }
    static D set(double a) { return vdupq_n_f64(a); }
    static D gather(const double* clock, const int32_t* index) {
        return vcombine_f64(vld1_f64(clock + index[0]), vld1_f64(clock + index[1]));
    }
    static void load_bases(const TreeBase* in, F& x1, F& y1, F& x2, F& y2) {
        const float32x2x4_t nodes = vld4_f32(&in[0].x1);
        x1 = nodes.val[0];
        y1 = nodes.val[1];
        x2 = nodes.val[2];
        y2 = nodes.val[3];
    }
    // Lane i's first child (a0..a3) to out[2i], its second (b0..b3) to out[2i + 1].
    static void store_children(TreeBase* out, F a0, F a1, F a2, F a3, F b0, F b1, F b2, F b3) {
        const float32x2x4_t lane0 = {
            {vzip1_f32(a0, b0), vzip1_f32(a1, b1), vzip1_f32(a2, b2), vzip1_f32(a3, b3)}};
        const float32x2x4_t lane1 = {
            {vzip2_f32(a0, b0), vzip2_f32(a1, b1), vzip2_f32(a2, b2), vzip2_f32(a3, b3)}};
        vst4_f32(&out[0].x1, lane0);
        vst4_f32(&out[2].x1, lane1);
    }
    // Lane i's children are calls n + 1 and n + 1 + second_offset, at out[2i] and out[2i + 1].
    static void store_indices(int32_t* out, const int32_t* index, int32_t second_offset) {
        const int32x2_t first = vadd_s32(vld1_s32(index), vdup_n_s32(1));
        const int32x2x2_t pair = {{first, vadd_s32(first, vdup_n_s32(second_offset))}};
        vst2_s32(out, pair);
    }

    static I bits(D s) { return vmovn_s64(vreinterpretq_s64_f64(s)); }
    static I add32(I a, I b) { return vadd_s32(a, b); }
    static I sub32(I a, I b) { return vsub_s32(a, b); }
    template <int n>
    static I shl32(I a) {
        return vshl_n_s32(a, n);
    }
    template <int n>
    static I sar32(I a) {
        return vshr_n_s32(a, n);
    }
    static I xor32(I a, I b) { return veor_s32(a, b); }
    static I set32(int32_t a) { return vdup_n_s32(a); }
    static I mul_high(I a, I b) { return vshrn_n_s64(vmull_s32(a, b), 32); }
    static D to_double(I r) { return vcvtq_f64_s64(vmovl_s32(r)); }
};

#include "tree_levels_kernel.h"

}  // namespace

const TreeLevelLanes tree_levels_neon_lanes = lanes_of<NeonLanes, 4>("neon");
