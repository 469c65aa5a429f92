// tree_levels_sse2.cpp - the tree's levels two lanes at a time with SSE2, which every x86-64
// processor has. SSE2 lacks a signed 32 x 32 -> 64-bit multiply: the signed high half is the
// unsigned one less each operand where the other is negative (modulo 2^32).
#include <emmintrin.h>

#include <cstdint>

#include "fast_trig.h"
#include "tree_levels_lanes.h"

namespace {

struct Sse2Lanes {
    static constexpr uint32_t N = 2;
    using F = __m128;  // lanes 0 and 1
    using D = __m128d;
    static F sub_f(F a, F b) { return _mm_sub_ps(a, b); }
    static F add_f(F a, F b) { return _mm_add_ps(a, b); }
    static D widen(F a) { return _mm_cvtps_pd(a); }
    static F narrow(D a) { return _mm_cvtpd_ps(a); }
    static D add(D a, D b) { return _mm_add_pd(a, b); }
    static D sub(D a, D b) { return _mm_sub_pd(a, b); }
    static D div(D a, D b) { return _mm_div_pd(a, b); }
    static D load(const double* x) { return _mm_loadu_pd(x); }
    static void store(double* out, D value) { _mm_storeu_pd(out, value); }
    static D set(double a) { return _mm_set1_pd(a); }
    static D gather(const double* clock, const int32_t* index) {
        return _mm_set_pd(clock[index[1]], clock[index[0]]);
    }
    static void load_bases(const TreeBase* in, F& x1, F& y1, F& x2, F& y2) {
        const __m128 a = _mm_loadu_ps(&in[0].x1);
        const __m128 b = _mm_loadu_ps(&in[1].x1);
        const __m128 low = _mm_unpacklo_ps(a, b);   // x1 x1 y1 y1
        const __m128 high = _mm_unpackhi_ps(a, b);  // x2 x2 y2 y2
        x1 = low;
        y1 = _mm_movehl_ps(low, low);
        x2 = high;
        y2 = _mm_movehl_ps(high, high);
    }
    // Lane i's first child (a0..a3) to out[2i], its second (b0..b3) to out[2i + 1].
    static void store_children(TreeBase* out, F a0, F a1, F a2, F a3, F b0, F b1, F b2, F b3) {
        const __m128 a01 = _mm_unpacklo_ps(a0, a1);
        const __m128 a23 = _mm_unpacklo_ps(a2, a3);
        const __m128 b01 = _mm_unpacklo_ps(b0, b1);
        const __m128 b23 = _mm_unpacklo_ps(b2, b3);
        _mm_storeu_ps(&out[0].x1, _mm_movelh_ps(a01, a23));
        _mm_storeu_ps(&out[1].x1, _mm_movelh_ps(b01, b23));
        _mm_storeu_ps(&out[2].x1, _mm_movehl_ps(a23, a01));
        _mm_storeu_ps(&out[3].x1, _mm_movehl_ps(b23, b01));
    }

    // Lane i's children are calls n + 1 and n + 1 + second_offset, at out[2i] and out[2i + 1].
    static void store_indices(int32_t* out, const int32_t* index, int32_t second_offset) {
        const __m128i first =
            _mm_add_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(index)), _mm_set1_epi32(1));
        const __m128i second = _mm_add_epi32(first, _mm_set1_epi32(second_offset));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(first, second));
    }

    // The 32-bit values live in the low half of each 64-bit lane; the high halves are ignored.
    using I = __m128i;
    static D mul(D a, D b) { return _mm_mul_pd(a, b); }
    static I bits(D s) { return _mm_castpd_si128(s); }
    static I add32(I a, I b) { return _mm_add_epi32(a, b); }
    static I sub32(I a, I b) { return _mm_sub_epi32(a, b); }
    template <int n>
    static I shl32(I a) {
        return _mm_slli_epi32(a, n);
    }
    template <int n>
    static I sar32(I a) {
        return _mm_srai_epi32(a, n);
    }
    static I xor32(I a, I b) { return _mm_xor_si128(a, b); }
    static I set32(int32_t a) { return _mm_set1_epi32(a); }
    static I mul_high(I a, I b) {
        const I high = _mm_srli_epi64(_mm_mul_epu32(a, b), 32);
        const I fix =
            _mm_add_epi32(_mm_and_si128(_mm_srai_epi32(a, 31), b), _mm_and_si128(_mm_srai_epi32(b, 31), a));
        return _mm_sub_epi32(high, fix);
    }
    static D to_double(I r) { return _mm_cvtepi32_pd(_mm_shuffle_epi32(r, _MM_SHUFFLE(0, 0, 2, 0))); }
};

#include "tree_levels_kernel.h"

}  // namespace

const TreeLevelLanes tree_levels_sse2_lanes = lanes_of<Sse2Lanes, 4>("sse2");
