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

// The edge's crossing with the current row, in order among the row's others; then on to the next row.
static inline void add_crossing(Edge& edge, int& crossing_count) {
    const int64_t cx = edge.left;
    next_row(edge);
    int at = crossing_count++;
    while (at > 0 && crossings[at - 1] > cx) {
        crossings[at] = crossings[at - 1];
        at--;
    }
    crossings[at] = cx;
}

static inline void fill_span(uint32_t* row, int64_t from, int64_t to, int width, uint32_t colour,
                             InkedColumns* inked_row) {
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, width);
    if (from >= to) return;
    std::fill(row + from, row + to, colour);
    if (inked_row != nullptr) ink_columns(*inked_row, static_cast<int32_t>(from), static_cast<int32_t>(to));
}

// Pixel x of row y is inside when an odd number of the row's (sorted) crossings lie at or left of it.
static void fill_row(int64_t y, int crossing_count, uint32_t* pixels, int width, uint32_t colour,
                     InkedColumns* inked) {
    uint32_t* row = pixels + y * width;
    for (int i = 0; i + 1 < crossing_count; i += 2)
        fill_span(row, crossings[i], crossings[i + 1], width, colour, inked != nullptr ? inked + y : nullptr);
}

// A figure of a few edges (the tree's squares have four): its rows split into bands at the edges'
// ends, and within a band the same edges cross every row, so no row looks at the others; two of
// them, the common case, need no sorting beyond a comparison. The same crossings as row by row.
constexpr int SMALL_FIGURE_EDGES = 8;

static void fill_small(int edge_count, int64_t first_row, int64_t end_row, uint32_t* pixels, int width,
                       uint32_t colour, InkedColumns* inked) {
    int64_t stops[2 * SMALL_FIGURE_EDGES + 1];
    int stop_count = 0;
    stops[stop_count++] = end_row;
    for (int e = 0; e < edge_count; e++) {
        for (int64_t stop : {edges[e].y0, edges[e].y1}) {
            if (stop <= first_row || stop >= end_row) continue;
            int at = stop_count++;
            while (at > 0 && stops[at - 1] > stop) {
                stops[at] = stops[at - 1];
                at--;
            }
            stops[at] = stop;
        }
    }
    int64_t band_top = first_row;
    for (int s = 0; s < stop_count; s++) {
        const int64_t band_end = stops[s];
        if (band_end <= band_top) continue;
        Edge* active[SMALL_FIGURE_EDGES];
        int active_count = 0;
        for (int e = 0; e < edge_count; e++) {
            if (edges[e].y0 <= band_top && edges[e].y1 >= band_end) active[active_count++] = &edges[e];
        }
        if (active_count == 2) {
            Edge& a = *active[0];
            Edge& b = *active[1];
            for (int64_t y = band_top; y < band_end; y++) {
                const int64_t xa = a.left;
                const int64_t xb = b.left;
                next_row(a);
                next_row(b);
                fill_span(pixels + y * width, std::min(xa, xb), std::max(xa, xb), width, colour,
                          inked != nullptr ? inked + y : nullptr);
            }
        } else {
            for (int64_t y = band_top; y < band_end; y++) {
                int crossing_count = 0;
                for (int e = 0; e < active_count; e++) add_crossing(*active[e], crossing_count);
                fill_row(y, crossing_count, pixels, width, colour, inked);
            }
        }
        band_top = band_end;
    }
}

void fill_figures(const POINT* points, const uint8_t* figure_start, int count, uint32_t* pixels, int width,
                  int height, uint32_t colour, InkedColumns* inked) {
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
    if (first_row >= end_row) return;
    if (edge_count <= SMALL_FIGURE_EDGES) {
        fill_small(edge_count, first_row, end_row, pixels, width, colour, inked);
        return;
    }
    for (int64_t y = first_row; y < end_row; y++) {
        // Pixel x is inside when an odd number of crossings lie at or left of it.
        int crossing_count = 0;
        for (int e = 0; e < edge_count; e++) {
            Edge& edge = edges[e];
            if (y < edge.y0 || y >= edge.y1) continue;
            add_crossing(edge, crossing_count);
        }
        fill_row(y, crossing_count, pixels, width, colour, inked);
    }
}
