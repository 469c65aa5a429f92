// sway_clock_after_additions from any clock by any step equals the additions one by one, bit for
// bit, after every count up to a few thousand. Input: the clock and the step (8 bytes each, as
// doubles), a count (2 bytes) and a form byte that can turn the step into a tie with the clock's
// spacing ((k + 1/2) spacings) or put the clock a few steps short of a power of two.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 19) return 0;
    double clock;
    double step;
    uint16_t count;
    std::memcpy(&clock, data, 8);
    std::memcpy(&step, data + 8, 8);
    std::memcpy(&count, data + 16, 2);
    const uint8_t form = data[18];
    if (std::isfinite(clock) && clock != 0.0 && (form & 3) == 1) {
        int exponent = 0;
        std::frexp(clock, &exponent);
        step =
            (static_cast<double>(form >> 2) + 0.5) * std::ldexp(1.0, exponent - 53) * (data[17] & 1 ? -1 : 1);
    } else if (std::isfinite(clock) && std::isfinite(step) && (form & 3) == 2) {
        int exponent = 0;
        std::frexp(clock, &exponent);
        clock = std::copysign(std::ldexp(1.0, exponent), clock) - static_cast<double>(form >> 2) * step;
    }
    const uint64_t most = count % 4096;
    double expected = clock;
    for (uint64_t n = 0; n <= most; n++) {
        const double fast = sway_clock_after_additions(clock, step, n);
        if (std::memcmp(&fast, &expected, sizeof fast) != 0) __builtin_trap();
        expected = expected + step;
    }
    return 0;
}
