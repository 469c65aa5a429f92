// tree_levels_avx512.cpp - the tree's levels eight lanes at a time with AVX-512 (the foundation
// set only); this file alone is compiled for it (-mavx512f, given to it alone by CMakeLists.txt),
// and tree_levels.cpp calls it only where the processor has it. It uses no inline function of a
// shared header (see tree_levels_kernel.h). No FMA is ever emitted: -ffp-contract=off holds, and
// every operation is an explicit intrinsic.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's own AVX-512 headers trip this warning on their "undefined" placeholder vectors.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <cstdint>

#include "fast_trig.h"  // the constants only
#include "tree_levels_lanes.h"

namespace {

struct Avx512Lanes {
    static constexpr uint32_t N = 8;
    using F = __m256;
    using D = __m512d;
    using I = __m512i;
    static F sub_f(F a, F b) { return _mm256_sub_ps(a, b); }
    static F add_f(F a, F b) { return _mm256_add_ps(a, b); }
    static D widen(F a) { return _mm512_cvtps_pd(a); }
    static F narrow(D a) { return _mm512_cvtpd_ps(a); }
    static D add(D a, D b) { return _mm512_add_pd(a, b); }
    static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
    static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D div(D a, D b) { return _mm512_div_pd(a, b); }
    static D load(const double* x) { return _mm512_loadu_pd(x); }
    static void store(double* out, D value) { _mm512_storeu_pd(out, value); }
    static D set(double a) { return _mm512_set1_pd(a); }
    static D gather(const double* clock, const int32_t* index) {
        return _mm512_i32gather_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(index)), clock, 8);
    }
    // Nodes 0-3 and 4-7 are each a 4 x 4 transpose; the halves then join.
    static void load_bases(const TreeBase* in, F& x1, F& y1, F& x2, F& y2) {
        __m128 a = _mm_loadu_ps(&in[0].x1), b = _mm_loadu_ps(&in[1].x1), c = _mm_loadu_ps(&in[2].x1),
               d = _mm_loadu_ps(&in[3].x1);
        __m128 e = _mm_loadu_ps(&in[4].x1), f = _mm_loadu_ps(&in[5].x1), g = _mm_loadu_ps(&in[6].x1),
               h = _mm_loadu_ps(&in[7].x1);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        _MM_TRANSPOSE4_PS(e, f, g, h);
        x1 = _mm256_set_m128(e, a);
        y1 = _mm256_set_m128(f, b);
        x2 = _mm256_set_m128(g, c);
        y2 = _mm256_set_m128(h, d);
    }
    static void store_half(TreeBase* out, __m128 a0, __m128 a1, __m128 a2, __m128 a3, __m128 b0, __m128 b1,
                           __m128 b2, __m128 b3) {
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
    // Lane i's first child (a0..a3) to out[2i], its second (b0..b3) to out[2i + 1].
    static void store_children(TreeBase* out, F a0, F a1, F a2, F a3, F b0, F b1, F b2, F b3) {
        store_half(out, _mm256_castps256_ps128(a0), _mm256_castps256_ps128(a1), _mm256_castps256_ps128(a2),
                   _mm256_castps256_ps128(a3), _mm256_castps256_ps128(b0), _mm256_castps256_ps128(b1),
                   _mm256_castps256_ps128(b2), _mm256_castps256_ps128(b3));
        store_half(out + 8, _mm256_extractf128_ps(a0, 1), _mm256_extractf128_ps(a1, 1),
                   _mm256_extractf128_ps(a2, 1), _mm256_extractf128_ps(a3, 1), _mm256_extractf128_ps(b0, 1),
                   _mm256_extractf128_ps(b1, 1), _mm256_extractf128_ps(b2, 1), _mm256_extractf128_ps(b3, 1));
    }
    // Lane i's children are calls n + 1 and n + 1 + second_offset, at out[2i] and out[2i + 1].
    static void store_indices(int32_t* out, const int32_t* index, int32_t second_offset) {
        for (int half = 0; half < 2; half++) {
            const __m128i first = _mm_add_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(index + 4 * half)), _mm_set1_epi32(1));
            const __m128i second = _mm_add_epi32(first, _mm_set1_epi32(second_offset));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * half), _mm_unpacklo_epi32(first, second));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * half + 4),
                             _mm_unpackhi_epi32(first, second));
        }
    }

    // The 32-bit values live in the low half of each 64-bit lane; the high halves are ignored
    // (the signed multiply reads only the low halves).
    static I bits(D s) { return _mm512_castpd_si512(s); }
    static I add32(I a, I b) { return _mm512_add_epi32(a, b); }
    static I sub32(I a, I b) { return _mm512_sub_epi32(a, b); }
    template <int n>
    static I shl32(I a) {
        return _mm512_slli_epi32(a, n);
    }
    template <int n>
    static I sar32(I a) {
        return _mm512_srai_epi32(a, n);
    }
    static I xor32(I a, I b) { return _mm512_xor_si512(a, b); }
    static I set32(int32_t a) { return _mm512_set1_epi32(a); }
    static I mul_high(I a, I b) { return _mm512_srli_epi64(_mm512_mul_epi32(a, b), 32); }
    static D to_double(I r) { return _mm512_cvtepi32_pd(_mm512_cvtepi64_epi32(r)); }
};

#include "tree_levels_kernel.h"

}  // namespace

const TreeLevelLanes tree_levels_avx512_lanes = lanes_of<Avx512Lanes, 4>("avx512");
