// fast_trig.h - branch-free fixed-point sine and cosine of the tree core.
//
// fast_sin(x) and fast_cos(x) take an angle in radians and return a double within 7e-4 of the true
// value while |x| < 2^19 * 2pi (about 3.29e6); beyond that they still return a value in
// [-0.9999999938236029, 1.0] but the phase no longer follows the angle. Every step is fixed, so the
// same input gives the same bits on every build: the tree's apexes depend on those bits.
//
// The angle becomes a 32-bit phase (2^32 units a turn) with one multiply and one add; a degree-6
// even polynomial in 32-bit integers then stands in for cos(pi z / 2) across each half-turn, its
// sign taken from the half-turn by an XOR mask (a ones' complement, so the minimum is one output
// unit short of -1). Pure functions, safe on any thread. NaN inputs give an unspecified value.
#pragma once

#include <cstdint>
#include <cstring>

constexpr double FAST_TRIG_PHASE_FACTOR = 683565275.5764316;        // 2^32 / 2pi
constexpr double FAST_TRIG_ROUNDING_BIAS = 6755399441055744.0;      // 1.5 * 2^52
constexpr double FAST_TRIG_OUTPUT_FACTOR = -6.176397110908723e-09;  // -1 / 161,906,688

// High 32 bits of the exact signed 64-bit product, i.e. floor(a * b / 2^32).
inline int32_t fast_trig_mul_high(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 32);
}

// The phase of x: x * 2^32 / 2pi rounded to nearest (ties to even), modulo 2^32.
inline int32_t fast_trig_phase(double x) {
    double s = x * FAST_TRIG_PHASE_FACTOR;
    s = s + FAST_TRIG_ROUNDING_BIAS;
    uint64_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

// The polynomial for phase p; the same for both functions.
inline double fast_trig_poly(int32_t p) {
    // 2p - 2^31 wraps; the shift is arithmetic (C++20).
    const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(p) * 2u - 0x80000000u) >> 2;
    const int32_t u = fast_trig_mul_high(t, t);
    const int32_t m = p >> 31;
    const int32_t a = 2 * u - 0x70000000;
    int32_t b = 9 * u - 0x24000000;
    const int32_t v = fast_trig_mul_high(a, u);
    b = b ^ m;
    const int32_t w = 9 * v + 0x44A00000;
    const int32_t r = fast_trig_mul_high(w, b);
    return static_cast<double>(r) * FAST_TRIG_OUTPUT_FACTOR;
}

inline double fast_sin(double x) { return fast_trig_poly(fast_trig_phase(x)); }

inline double fast_cos(double x) {
    return fast_trig_poly(static_cast<int32_t>(static_cast<uint32_t>(fast_trig_phase(x)) + 0x40000000u));
}
