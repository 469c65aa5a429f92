// gdi_fill.cpp - the exact even-odd polygon fill behind FillPath, on a plain 32-bit pixel array:
// no handles and no window, so a fuzzer can build it alone.
#include "gdi_fill.h"

#include <algorithm>
#include <vector>

// An edge met by the sample rows y0 <= y < y1 (top ends count, bottom ends do not). Its crossing
// with row y is x0 + (y - y0) * (x1 - x0) / (y1 - y0); `left` is the ceiling of that, exactly:
// pixel x lies right of (or on) the crossing when x >= left. Rows advance it by whole-number
// quotient and remainder steps, so no rounding ever accumulates.
struct Edge {
    int64_t y0;
    int64_t y1;
    int64_t left;       // ceil(crossing) at the current row
    int64_t remainder;  // the crossing's fraction, in 0 .. dy - 1 (scaled by dy)
    int64_t dy;
    int64_t step;  // floor(dx / dy)
    int64_t step_remainder;
};

static int64_t floor_div(__int128 numerator, int64_t denominator, int64_t* remainder) {
    if (numerator >= INT64_MIN && numerator <= INT64_MAX) {  // the common case, without 128-bit division
        const int64_t n = static_cast<int64_t>(numerator);
        int64_t quotient = n / denominator;
        int64_t rest = n % denominator;
        if (rest < 0) {
            quotient--;
            rest += denominator;
        }
        *remainder = rest;
        return quotient;
    }
    __int128 quotient = numerator / denominator;
    __int128 rest = numerator % denominator;
    if (rest < 0) {
        quotient--;
        rest += denominator;
    }
    *remainder = static_cast<int64_t>(rest);
    return static_cast<int64_t>(quotient);
}

static void start_edge(Edge& edge, int64_t x0, int64_t x1, int64_t row) {
    const int64_t dx = x1 - x0;
    // ceil(t / dy) = floor((t + dy - 1) / dy) with t = (row - y0) * dx.
    const __int128 t = static_cast<__int128>(row - edge.y0) * dx + (edge.dy - 1);
    edge.left = x0 + floor_div(t, edge.dy, &edge.remainder);
    edge.step = floor_div(dx, edge.dy, &edge.step_remainder);
}

static void next_row(Edge& edge) {
    edge.left += edge.step;
    edge.remainder += edge.step_remainder;
    if (edge.remainder >= edge.dy) {
        edge.left++;
        edge.remainder -= edge.dy;
    }
}

// Kept between fills and grown as needed, so that a warm canvas allocates nothing per fill.
static std::vector<Edge> edges;
static std::vector<int64_t> crossings;

void fill_figures(const POINT* points, const uint8_t* figure_start, int count, uint32_t* pixels, int width,
                  int height, uint32_t colour) {
    if (edges.size() < static_cast<size_t>(count)) {
        edges.resize(static_cast<size_t>(count));
        crossings.resize(static_cast<size_t>(count));
    }
    int edge_count = 0;
    int64_t y_min = INT64_MAX;
    int64_t y_max = INT64_MIN;
    for (int i = 0; i < count; i++) {
        // Each figure closes back to its first point.
        int next = i + 1;
        if (next == count || figure_start[next]) {
            next = i;
            while (next > 0 && !figure_start[next]) next--;
        }
        int64_t x0 = points[i].x;
        int64_t y0 = points[i].y;
        int64_t x1 = points[next].x;
        int64_t y1 = points[next].y;
        if (y0 == y1) continue;  // horizontal edges never cross a sample row
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        Edge& edge = edges[edge_count++];
        edge.y0 = y0;
        edge.y1 = y1;
        edge.dy = y1 - y0;
        start_edge(edge, x0, x1, std::max<int64_t>(y0, 0));
        y_min = std::min(y_min, y0);
        y_max = std::max(y_max, y1);
    }
    if (edge_count == 0) return;
    const int64_t first_row = std::max<int64_t>(y_min, 0);
    const int64_t end_row = std::min<int64_t>(y_max, height);
    for (int64_t y = first_row; y < end_row; y++) {
        // Pixel x is inside when an odd number of crossings lie at or left of it.
        int crossing_count = 0;
        for (int e = 0; e < edge_count; e++) {
            Edge& edge = edges[e];
            if (y < edge.y0 || y >= edge.y1) continue;
            const int64_t cx = edge.left;
            next_row(edge);
            int at = crossing_count++;
            while (at > 0 && crossings[at - 1] > cx) {
                crossings[at] = crossings[at - 1];
                at--;
            }
            crossings[at] = cx;
        }
        uint32_t* row = pixels + y * width;
        for (int i = 0; i + 1 < crossing_count; i += 2) {
            const int64_t from = std::max<int64_t>(crossings[i], 0);
            const int64_t to = std::min<int64_t>(crossings[i + 1], width);
            if (from < to) std::fill(row + from, row + to, colour);
        }
    }
}
