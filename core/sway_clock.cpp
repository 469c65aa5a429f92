// sway_clock.cpp - the process-wide sway clock, and the clock after any number of additions of a
// step, bit for bit what the additions themselves give, in a few steps per binade.
//
// Why runs are exact: inside one binade [2^e, 2^(e+1)) every double is M u, an integer mantissa
// M (2^52 <= M < 2^53) times the spacing u = 2^(e-52), so c + step, rounded to nearest, is c plus
// step rounded to a multiple of u, as long as the exact sum stays in the binade. That holds while
// the rounded sum is strictly inside it (M from 2^52 + 1 to 2^53 - 1): the exact sum is within u/2
// of it. The increment D u is then the same for every addition of the run, except when step lies
// exactly halfway between two multiples of u: such a tie goes to the even mantissa, so its
// increment depends on the parity of c. From an even c the tie picks the even one of the two
// increments and the clock stays even, so runs start only there (an odd c takes one single
// addition first). Below 2^-1021 every double is a multiple of 2^-1074 and sums of two of them
// are exact, through zero and the subnormals. Everything else (a step that crosses binades, inf,
// NaN) is one rounded addition at a time, and a clock that one addition leaves unchanged (a step
// below half its spacing, inf, NaN) stays so for good. Only integer mantissa arithmetic and exact
// double operations: the same bits under every compiler and optimisation level.
#include <cmath>
#include <cstring>

#include "tree.h"

// Each program sets its variant's clock_start before anything else runs.
double sway_clock = 0.0;

namespace {

constexpr uint64_t SIGN = uint64_t{1} << 63;
constexpr uint64_t FIELD = (uint64_t{1} << 52) - 1;
constexpr int64_t LOW = int64_t{1} << 52;   // the mantissa of a binade's lower edge
constexpr int64_t HIGH = int64_t{1} << 53;  // the next binade's edge, in this binade's units

uint64_t bits_of(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double from_bits(uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// How many increments of d keep m strictly between low and high (m itself may be low when d > 0).
uint64_t steps_inside(int64_t m, int64_t d, int64_t low, int64_t high) {
    return static_cast<uint64_t>(d > 0 ? (high - 1 - m) / d : (m - low - 1) / -d);
}

// Below 2^-1021: clock and step as signed counts of 2^-1074, added exactly. The number of
// additions done (at most `most`), 0 when this does not apply.
uint64_t exact_run(double* clock, double step, uint64_t most) {
    const uint64_t c = bits_of(*clock);
    const uint64_t s = bits_of(step);
    if ((c & ~SIGN) >= uint64_t{1} << 53 || (s & ~SIGN) >= uint64_t{1} << 53) return 0;
    const int64_t n = (c & SIGN) ? -static_cast<int64_t>(c & ~SIGN) : static_cast<int64_t>(c & ~SIGN);
    const int64_t d = (s & SIGN) ? -static_cast<int64_t>(s & ~SIGN) : static_cast<int64_t>(s & ~SIGN);
    if (d == 0) return 0;
    uint64_t k = steps_inside(n, d, -HIGH, HIGH);
    if (k > most) k = most;
    if (k == 0) return 0;
    const int64_t end = n + static_cast<int64_t>(k) * d;  // an exact zero is +0, as the sum gives it
    *clock = from_bits(end < 0 ? SIGN | static_cast<uint64_t>(-end) : static_cast<uint64_t>(end));
    return k;
}

// clock and next = clock + step in one binade, next strictly inside: the run of equal increments
// from clock on. The number of additions done (at most `most`), 0 when this does not apply.
uint64_t binade_run(double* clock, double next, double step, uint64_t most) {
    const uint64_t c = bits_of(*clock);
    const uint64_t t = bits_of(next);
    const uint64_t exponent = c >> 52 & 0x7FF;
    if (exponent == 0 || exponent == 0x7FF || (c & ~FIELD) != (t & ~FIELD)) return 0;  // another binade
    const int64_t m = static_cast<int64_t>(c & FIELD) + LOW;
    const int64_t d = static_cast<int64_t>(t & FIELD) + LOW - m;
    // A tie: step - (next - clock) is half of u. The subtraction is exact: next - clock is 0 or a
    // multiple of u within u/2 of step, so within a factor 2 of it. u is subnormal in low binades.
    const double u = from_bits(exponent > 52 ? (exponent - 52) << 52 : uint64_t{1} << (exponent - 1));
    const bool tie = 2.0 * std::fabs(step - (next - *clock)) == u;
    if (tie && (m & 1) != 0) return 0;
    uint64_t k = steps_inside(m, d, LOW, HIGH);  // 0 when next is the lower edge
    if (k > most) k = most;
    if (k == 0) return 0;
    const int64_t end = m + static_cast<int64_t>(k) * d;
    *clock = from_bits((c & ~FIELD) | (static_cast<uint64_t>(end) & FIELD));
    return k;
}

}  // namespace

double sway_clock_after_additions(double clock, double step, uint64_t additions) {
    while (additions > 0) {
        const double next = clock + step;
        if (bits_of(next) == bits_of(clock)) return clock;  // it never moves again
        uint64_t done = exact_run(&clock, step, additions);
        if (done == 0) done = binade_run(&clock, next, step, additions);
        if (done == 0) {
            clock = next;
            done = 1;
        }
        additions -= done;
    }
    return clock;
}
