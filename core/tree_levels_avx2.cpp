// tree_levels_avx2.cpp - the tree's levels four lanes at a time with AVX2; this file alone is
// compiled for AVX2 (-mavx2, given to it alone by CMakeLists.txt), and tree_levels.cpp calls it
// only where the processor has it. It uses no inline function of a shared header (see
// tree_levels_kernel.h). No FMA: the target is AVX2 alone, and -ffp-contract=off holds besides.
#include <immintrin.h>

#include <cstdint>

#include "fast_trig.h"  // the constants only
#include "tree_levels_lanes.h"

namespace {

struct Avx2Lanes {
    static constexpr uint32_t N = 4;
    using F = __m128;
    using D = __m256d;
    static F sub_f(F a, F b) { return _mm_sub_ps(a, b); }
    static F add_f(F a, F b) { return _mm_add_ps(a, b); }
    static D widen(F a) { return _mm256_cvtps_pd(a); }
    static F narrow(D a) { return _mm256_cvtpd_ps(a); }
    static D add(D a, D b) { return _mm256_add_pd(a, b); }
    static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D div(D a, D b) { return _mm256_div_pd(a, b); }
    static D load(const double* x) { return _mm256_loadu_pd(x); }
    static void store(double* out, D value) { _mm256_storeu_pd(out, value); }
    static D set(double a) { return _mm256_set1_pd(a); }
    static D gather(const double* clock, const int32_t* index) {
        // The masked form with an explicit source: the plain one trips a false warning in GCC 12.
        const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
        return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), clock,
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(index)), all, 8);
    }
    static void load_bases(const TreeBase* in, F& x1, F& y1, F& x2, F& y2) {
        __m128 a = _mm_loadu_ps(&in[0].x1);
        __m128 b = _mm_loadu_ps(&in[1].x1);
        __m128 c = _mm_loadu_ps(&in[2].x1);
        __m128 d = _mm_loadu_ps(&in[3].x1);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        x1 = a;
        y1 = b;
        x2 = c;
        y2 = d;
    }
    // Lane i's first child (a0..a3) to out[2i], its second (b0..b3) to out[2i + 1].
    static void store_children(TreeBase* out, F a0, F a1, F a2, F a3, F b0, F b1, F b2, F b3) {
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
        _mm_storeu_ps(&out[0].x1, a0);
        _mm_storeu_ps(&out[1].x1, b0);
        _mm_storeu_ps(&out[2].x1, a1);
        _mm_storeu_ps(&out[3].x1, b1);
        _mm_storeu_ps(&out[4].x1, a2);
        _mm_storeu_ps(&out[5].x1, b2);
        _mm_storeu_ps(&out[6].x1, a3);
        _mm_storeu_ps(&out[7].x1, b3);
    }

    // Lane i's children are calls n + 1 and n + 1 + second_offset, at out[2i] and out[2i + 1].
    static void store_indices(int32_t* out, const int32_t* index, int32_t second_offset) {
        const __m128i first =
            _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(index)), _mm_set1_epi32(1));
        const __m128i second = _mm_add_epi32(first, _mm_set1_epi32(second_offset));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(first, second));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi32(first, second));
    }

    // The 32-bit values live in the low half of each 64-bit lane; the high halves are ignored
    // (the signed multiply reads only the low halves).
    using I = __m256i;
    static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static I bits(D s) { return _mm256_castpd_si256(s); }
    static I add32(I a, I b) { return _mm256_add_epi32(a, b); }
    static I sub32(I a, I b) { return _mm256_sub_epi32(a, b); }
    template <int n>
    static I shl32(I a) {
        return _mm256_slli_epi32(a, n);
    }
    template <int n>
    static I sar32(I a) {
        return _mm256_srai_epi32(a, n);
    }
    static I xor32(I a, I b) { return _mm256_xor_si256(a, b); }
    static I set32(int32_t a) { return _mm256_set1_epi32(a); }
    static I mul_high(I a, I b) { return _mm256_srli_epi64(_mm256_mul_epi32(a, b), 32); }
    static D to_double(I r) {
        return _mm256_cvtepi32_pd(_mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(r, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0))));
    }
};

#include "tree_levels_kernel.h"

}  // namespace

const TreeLevelLanes tree_levels_avx2_lanes = lanes_of<Avx2Lanes, 4>("avx2");
