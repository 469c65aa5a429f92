// The polygon fill on random figures, coordinates up to the 32-bit limits, against a plain per-pixel
// reference of the pixel rule: pixel (x, y) is filled when the point (x, y) is inside by even-odd,
// points on left or top edges inside, on right or bottom edges outside. AddressSanitizer catches
// any write outside the bitmap.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gdi_fill.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    uint32_t next(uint32_t fallback = 0) {
        if (size < 4) return fallback;
        uint32_t value;
        std::memcpy(&value, data, 4);
        data += 4;
        size -= 4;
        return value;
    }
};

bool reference_inside(const std::vector<POINT>& points, const std::vector<uint8_t>& starts, int64_t x,
                      int64_t y) {
    bool inside = false;
    for (size_t i = 0; i < points.size(); i++) {
        size_t next = i + 1;
        if (next == points.size() || starts[next]) {
            next = i;
            while (!starts[next]) next--;
        }
        int64_t x0 = points[i].x, y0 = points[i].y, x1 = points[next].x, y1 = points[next].y;
        if (y0 == y1) continue;
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        if (y < y0 || y >= y1) continue;
        // The crossing lies at or left of x.
        const __int128 lhs =
            static_cast<__int128>(x0) * (y1 - y0) + static_cast<__int128>(y - y0) * (x1 - x0);
        if (lhs <= static_cast<__int128>(x) * (y1 - y0)) inside = !inside;
    }
    return inside;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in = {data, size};
    const uint32_t shape = in.next(0);
    const int width = 1 + static_cast<int>(shape & 31);
    const int height = 1 + static_cast<int>((shape >> 5) & 31);
    // Up to 40 points: longer than any square's path, and past the old fixed limits of the layer.
    const int count = 1 + static_cast<int>((shape >> 10) % 40);
    const bool huge = (shape >> 14) & 1;  // anywhere in the 32-bit plane, or near the bitmap
    std::vector<POINT> points;
    std::vector<uint8_t> starts;
    for (int i = 0; i < count; i++) {
        const uint32_t a = in.next(i * 7919u);
        const uint32_t b = in.next(i * 104729u);
        POINT p;
        if (huge) {
            p = {static_cast<int32_t>(a), static_cast<int32_t>(b)};
        } else {
            p = {static_cast<int32_t>(a % (width + 17)) - 8, static_cast<int32_t>(b % (height + 17)) - 8};
        }
        points.push_back(p);
        starts.push_back(i == 0 || ((shape >> (16 + i % 16)) & 1 && i + 1 < count && i > 1));
    }

    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0x00FFFFFF);
    std::vector<InkedColumns> inked(static_cast<size_t>(height), InkedColumns{0, 0});
    fill_figures(points.data(), starts.data(), count, pixels.data(), width, height, 0x010203, inked.data());
    for (int y = 0; y < height; y++) {
        // Every pixel written lies within its row's inked columns, which lie within the row.
        const InkedColumns row = inked[static_cast<size_t>(y)];
        if (row.left < row.right && (row.left < 0 || row.right > width)) __builtin_trap();
        for (int x = 0; x < width; x++) {
            const bool filled = pixels[static_cast<size_t>(y) * width + x] == 0x010203;
            if (filled != reference_inside(points, starts, x, y)) __builtin_trap();
            if (filled && (x < row.left || x >= row.right)) __builtin_trap();
        }
    }
    return 0;
}
