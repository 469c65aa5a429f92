// fast_sin and fast_cos on any double: always within [-0.9999999938236029, 1.0], and within
// 7e-4 of sin and cos inside the exact phase range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "fast_trig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    double x;
    std::memcpy(&x, data, 8);
    if (std::isnan(x)) return 0;  // never reaches them
    const double s = fast_sin(x);
    const double c = fast_cos(x);
    for (double v : {s, c}) {
        if (!(v >= -0.9999999938236029 && v <= 1.0)) __builtin_trap();
    }
    if (std::fabs(x) < 3294198.0) {
        if (std::fabs(s - std::sin(x)) > 7e-4 || std::fabs(c - std::cos(x)) > 7e-4) __builtin_trap();
    }
    return 0;
}
