// gdi.cpp - the software canvas behind our GDI calls: a table of checked handles, 32-bit bitmaps,
// memory and window device contexts, paths and an exact even-odd polygon fill.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host_gdi.h"
#include "winapi.h"

// ---- types -------------------------------------------------------------------------------------

enum ObjectKind : uint8_t { kind_free, kind_memory_dc, kind_window_dc, kind_bitmap, kind_brush, kind_pen };

constexpr int PATH_POINTS = 64;
constexpr int MAX_OBJECTS = 256;

struct Path {
    POINT points[PATH_POINTS];
    bool figure_start[PATH_POINTS];
    int count;
    bool open;    // between BeginPath and EndPath
    bool closed;  // EndPath done, ready to fill
    bool failed;  // too many points: the path is unusable
};

struct GdiObject {
    ObjectKind kind;
    bool stock;
    uint16_t generation;
    // bitmaps
    int width;
    int height;
    uint32_t* pixels;
    int selected_into;  // slot of the DC holding it, or -1
    // brushes and pens: fixed colour, or the DC's colour
    COLORREF colour;
    bool uses_dc_colour;
    bool hollow;
    // device contexts
    int bitmap;
    int brush;
    int pen;
    COLORREF dc_brush_colour;
    COLORREF dc_pen_colour;
    POINT position;
    HWND window;
    Path path;
};

// ---- module state ------------------------------------------------------------------------------

static GdiObject objects[MAX_OBJECTS];
static bool stock_ready = false;
static int stock_slot[DC_PEN + 1];  // by GetStockObject index; 0 when not a stock object we have
static int default_bitmap_slot = 0;

// ---- functions: handles ------------------------------------------------------------------------

// A handle is the slot (1 and up) in the low 16 bits and the slot's generation above them, so a
// deleted object's handle stays invalid after its slot is reused.
static void* handle_of(int slot) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(objects[slot].generation) << 16 | static_cast<uintptr_t>(slot));
}

static int slot_of(const void* handle, ObjectKind kind_a, ObjectKind kind_b = kind_free) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    const uintptr_t slot = value & 0xFFFF;
    if (slot == 0 || slot >= MAX_OBJECTS || (value >> 16) != objects[slot].generation) return 0;
    const ObjectKind kind = objects[slot].kind;
    if (kind == kind_free || (kind != kind_a && kind != kind_b)) return 0;
    return static_cast<int>(slot);
}

static int new_slot(ObjectKind kind) {
    for (int slot = 1; slot < MAX_OBJECTS; slot++) {
        if (objects[slot].kind != kind_free) continue;
        const uint16_t generation = static_cast<uint16_t>(objects[slot].generation + 1);
        objects[slot] = GdiObject{};
        objects[slot].kind = kind;
        objects[slot].generation = generation == 0 ? 1 : generation;
        objects[slot].selected_into = -1;
        return slot;
    }
    return 0;
}

static void free_slot(int slot) {
    std::free(objects[slot].pixels);
    objects[slot].pixels = nullptr;
    objects[slot].kind = kind_free;
}

static int make_stock_brush(COLORREF colour, bool dc_colour, bool hollow, ObjectKind kind) {
    const int slot = new_slot(kind);
    objects[slot].stock = true;
    objects[slot].colour = colour;
    objects[slot].uses_dc_colour = dc_colour;
    objects[slot].hollow = hollow;
    return slot;
}

static void make_stock_objects() {
    if (stock_ready) return;
    stock_ready = true;
    stock_slot[WHITE_BRUSH] = make_stock_brush(RGB(255, 255, 255), false, false, kind_brush);
    stock_slot[BLACK_BRUSH] = make_stock_brush(RGB(0, 0, 0), false, false, kind_brush);
    stock_slot[NULL_BRUSH] = make_stock_brush(0, false, true, kind_brush);
    stock_slot[WHITE_PEN] = make_stock_brush(RGB(255, 255, 255), false, false, kind_pen);
    stock_slot[BLACK_PEN] = make_stock_brush(RGB(0, 0, 0), false, false, kind_pen);
    stock_slot[DC_BRUSH] = make_stock_brush(0, true, false, kind_brush);
    stock_slot[DC_PEN] = make_stock_brush(0, true, false, kind_pen);
    // The 1 x 1 bitmap every new memory DC holds; it may be selected into any number of them.
    default_bitmap_slot = new_slot(kind_bitmap);
    objects[default_bitmap_slot].stock = true;
    objects[default_bitmap_slot].width = 1;
    objects[default_bitmap_slot].height = 1;
    objects[default_bitmap_slot].pixels = static_cast<uint32_t*>(std::calloc(1, sizeof(uint32_t)));
}

static uint32_t pixel_of(COLORREF colour) {
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// ---- functions: device contexts and objects ----------------------------------------------------

static int new_dc(ObjectKind kind) {
    make_stock_objects();
    const int slot = new_slot(kind);
    if (slot == 0) return 0;
    objects[slot].bitmap = kind == kind_memory_dc ? default_bitmap_slot : 0;
    objects[slot].brush = stock_slot[WHITE_BRUSH];
    objects[slot].pen = stock_slot[BLACK_PEN];
    objects[slot].dc_brush_colour = RGB(255, 255, 255);
    objects[slot].dc_pen_colour = RGB(0, 0, 0);
    return slot;
}

// GetDC(NULL) is the screen's DC: good for making compatible bitmaps and DCs, though this layer
// draws nothing onto the screen itself (a BitBlt into it fails).
HDC GetDC(HWND window) {
    int width = 0;
    int height = 0;
    if (window != nullptr && !host_gdi_window_size(window, &width, &height)) return nullptr;
    const int slot = new_dc(kind_window_dc);
    if (slot == 0) return nullptr;
    objects[slot].window = window;
    return static_cast<HDC>(handle_of(slot));
}

int ReleaseDC(HWND window, HDC dc) {
    const int slot = slot_of(dc, kind_window_dc);
    if (slot == 0 || objects[slot].window != window) return 0;
    free_slot(slot);
    return 1;
}

HDC CreateCompatibleDC(HDC dc) {
    if (dc != nullptr && slot_of(dc, kind_memory_dc, kind_window_dc) == 0) return nullptr;
    const int slot = new_dc(kind_memory_dc);
    return slot == 0 ? nullptr : static_cast<HDC>(handle_of(slot));
}

BOOL DeleteDC(HDC dc) {
    const int slot = slot_of(dc, kind_memory_dc);
    if (slot == 0) return FALSE;
    const int bitmap = objects[slot].bitmap;
    if (bitmap != default_bitmap_slot) objects[bitmap].selected_into = -1;
    free_slot(slot);
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (slot_of(dc, kind_memory_dc, kind_window_dc) == 0 || width <= 0 || height <= 0) return nullptr;
    if (static_cast<int64_t>(width) * height > (int64_t{1} << 28)) return nullptr;
    const int slot = new_slot(kind_bitmap);
    if (slot == 0) return nullptr;
    objects[slot].pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * height, sizeof(uint32_t)));
    if (objects[slot].pixels == nullptr) {
        free_slot(slot);
        return nullptr;
    }
    objects[slot].width = width;
    objects[slot].height = height;
    return static_cast<HBITMAP>(handle_of(slot));
}

HGDIOBJ GetStockObject(int which) {
    make_stock_objects();
    if (which < 0 || which > DC_PEN || stock_slot[which] == 0) return nullptr;
    return static_cast<HGDIOBJ>(handle_of(stock_slot[which]));
}

BOOL DeleteObject(HGDIOBJ object) {
    const int slot = slot_of(object, kind_bitmap, kind_brush);
    const int pen = slot_of(object, kind_pen);
    if (slot == 0 && pen == 0) return FALSE;
    const int which = slot != 0 ? slot : pen;
    if (objects[which].stock) return TRUE;  // stock objects outlive every caller
    if (objects[which].selected_into >= 0) return FALSE;
    free_slot(which);
    return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    const int dc_slot = slot_of(dc, kind_memory_dc, kind_window_dc);
    if (dc_slot == 0) return nullptr;
    GdiObject& context = objects[dc_slot];
    if (const int bitmap = slot_of(object, kind_bitmap); bitmap != 0) {
        if (context.kind != kind_memory_dc) return nullptr;
        GdiObject& chosen = objects[bitmap];
        if (bitmap != default_bitmap_slot && chosen.selected_into >= 0 && chosen.selected_into != dc_slot) return nullptr;
        const int previous = context.bitmap;
        if (previous != default_bitmap_slot) objects[previous].selected_into = -1;
        if (bitmap != default_bitmap_slot) chosen.selected_into = dc_slot;
        context.bitmap = bitmap;
        return static_cast<HGDIOBJ>(handle_of(previous));
    }
    if (const int brush = slot_of(object, kind_brush); brush != 0) {
        const int previous = context.brush;
        context.brush = brush;
        return static_cast<HGDIOBJ>(handle_of(previous));
    }
    if (const int pen = slot_of(object, kind_pen); pen != 0) {
        const int previous = context.pen;
        context.pen = pen;
        return static_cast<HGDIOBJ>(handle_of(previous));
    }
    return nullptr;
}

COLORREF SetDCBrushColor(HDC dc, COLORREF colour) {
    const int slot = slot_of(dc, kind_memory_dc, kind_window_dc);
    if (slot == 0) return CLR_INVALID;
    const COLORREF previous = objects[slot].dc_brush_colour;
    objects[slot].dc_brush_colour = colour & 0x00FFFFFF;
    return previous;
}

const uint32_t* gdi_bitmap_pixels(HDC dc, int* width, int* height) {
    const int slot = slot_of(dc, kind_memory_dc);
    if (slot == 0) return nullptr;
    const GdiObject& bitmap = objects[objects[slot].bitmap];
    *width = bitmap.width;
    *height = bitmap.height;
    return bitmap.pixels;
}

int gdi_object_count() {
    int count = 0;
    for (const GdiObject& object : objects) count += object.kind != kind_free && !object.stock;
    return count;
}

// ---- functions: BitBlt -------------------------------------------------------------------------

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y, DWORD rop) {
    const int dest_slot = slot_of(dest, kind_memory_dc, kind_window_dc);
    if (dest_slot == 0 || width < 0 || height < 0) return FALSE;
    if (rop != SRCCOPY && rop != WHITENESS && rop != BLACKNESS) return FALSE;
    const GdiObject& target = objects[dest_slot];
    int dest_width = 0;
    int dest_height = 0;
    if (target.kind == kind_window_dc) {
        if (!host_gdi_window_size(target.window, &dest_width, &dest_height)) return FALSE;
    } else {
        dest_width = objects[target.bitmap].width;
        dest_height = objects[target.bitmap].height;
    }
    // Clip in 64 bits: the rectangle may lie anywhere in the 32-bit plane.
    int64_t left = x;
    int64_t top = y;
    int64_t right = int64_t{x} + width;
    int64_t bottom = int64_t{y} + height;
    const uint32_t* source_pixels = nullptr;
    int source_width = 0;
    if (rop == SRCCOPY) {
        const int source_slot = slot_of(source, kind_memory_dc);
        if (source_slot == 0) return FALSE;
        const GdiObject& bitmap = objects[objects[source_slot].bitmap];
        source_pixels = bitmap.pixels;
        source_width = bitmap.width;
        left = std::max(left, int64_t{x} - source_x);
        top = std::max(top, int64_t{y} - source_y);
        right = std::min(right, int64_t{x} - source_x + bitmap.width);
        bottom = std::min(bottom, int64_t{y} - source_y + bitmap.height);
    }
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, dest_width);
    bottom = std::min<int64_t>(bottom, dest_height);
    if (left >= right || top >= bottom) return TRUE;
    const int w = static_cast<int>(right - left);
    const int h = static_cast<int>(bottom - top);
    const uint32_t* from = nullptr;
    if (source_pixels != nullptr) {
        from = source_pixels + (top - y + source_y) * source_width + (left - x + source_x);
    }
    if (target.kind == kind_window_dc) {
        if (from == nullptr) return FALSE;  // window fills are not needed by anyone
        host_gdi_blit(static_cast<int>(left), static_cast<int>(top), w, h, from, source_width);
        return TRUE;
    }
    uint32_t* to = objects[target.bitmap].pixels + top * dest_width + left;
    const uint32_t fill = rop == WHITENESS ? 0x00FFFFFF : 0;
    for (int row = 0; row < h; row++) {
        if (from != nullptr) {
            std::memmove(to + static_cast<size_t>(row) * dest_width, from + static_cast<size_t>(row) * source_width, w * sizeof(uint32_t));
        } else {
            std::fill_n(to + static_cast<size_t>(row) * dest_width, w, fill);
        }
    }
    return TRUE;
}

// ---- functions: paths --------------------------------------------------------------------------

BOOL BeginPath(HDC dc) {
    const int slot = slot_of(dc, kind_memory_dc, kind_window_dc);
    if (slot == 0) return FALSE;
    Path& path = objects[slot].path;
    path.count = 0;
    path.open = true;
    path.closed = false;
    path.failed = false;
    return TRUE;
}

static void add_point(Path& path, POINT point, bool figure_start) {
    if (path.count == PATH_POINTS) {
        path.failed = true;
        return;
    }
    path.points[path.count] = point;
    path.figure_start[path.count] = figure_start;
    path.count++;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    const int slot = slot_of(dc, kind_memory_dc, kind_window_dc);
    if (slot == 0) return FALSE;
    GdiObject& context = objects[slot];
    if (previous != nullptr) *previous = context.position;
    context.position = {x, y};
    if (context.path.open) {
        // A second move in a row replaces the figure's start instead of leaving a lone point.
        if (context.path.count > 0 && context.path.figure_start[context.path.count - 1]) context.path.count--;
        add_point(context.path, context.position, true);
    }
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    const int slot = slot_of(dc, kind_memory_dc, kind_window_dc);
    if (slot == 0) return FALSE;
    GdiObject& context = objects[slot];
    if (!context.path.open) return FALSE;  // stroking outside a path is not drawn by this layer
    if (context.path.count == 0) add_point(context.path, context.position, true);
    context.position = {x, y};
    add_point(context.path, context.position, false);
    return TRUE;
}

BOOL EndPath(HDC dc) {
    const int slot = slot_of(dc, kind_memory_dc, kind_window_dc);
    if (slot == 0 || !objects[slot].path.open) return FALSE;
    objects[slot].path.open = false;
    objects[slot].path.closed = true;
    return TRUE;
}

// ---- functions: the fill -----------------------------------------------------------------------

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
    int64_t step;       // floor(dx / dy)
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

static void fill_polygon(const Path& path, uint32_t* pixels, int width, int height, uint32_t colour) {
    Edge edges[PATH_POINTS];
    int edge_count = 0;
    int64_t y_min = INT64_MAX;
    int64_t y_max = INT64_MIN;
    for (int i = 0; i < path.count; i++) {
        // Each figure closes back to its first point.
        int next = i + 1;
        if (next == path.count || path.figure_start[next]) {
            next = i;
            while (!path.figure_start[next]) next--;
        }
        int64_t x0 = path.points[i].x;
        int64_t y0 = path.points[i].y;
        int64_t x1 = path.points[next].x;
        int64_t y1 = path.points[next].y;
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
        int64_t crossings[PATH_POINTS];
        int count = 0;
        for (int e = 0; e < edge_count; e++) {
            Edge& edge = edges[e];
            if (y < edge.y0 || y >= edge.y1) continue;
            const int64_t cx = edge.left;
            next_row(edge);
            int at = count++;
            while (at > 0 && crossings[at - 1] > cx) {
                crossings[at] = crossings[at - 1];
                at--;
            }
            crossings[at] = cx;
        }
        uint32_t* row = pixels + y * width;
        for (int i = 0; i + 1 < count; i += 2) {
            const int64_t from = std::max<int64_t>(crossings[i], 0);
            const int64_t to = std::min<int64_t>(crossings[i + 1], width);
            if (from < to) std::fill(row + from, row + to, colour);
        }
    }
}

BOOL FillPath(HDC dc) {
    const int slot = slot_of(dc, kind_memory_dc, kind_window_dc);
    if (slot == 0) return FALSE;
    GdiObject& context = objects[slot];
    if (!context.path.closed) return FALSE;
    context.path.closed = false;  // the path is consumed, filled or not
    if (context.path.failed) return FALSE;
    if (context.kind != kind_memory_dc) return FALSE;  // window drawing goes through BitBlt
    const GdiObject& brush = objects[context.brush];
    if (brush.hollow) return TRUE;
    const GdiObject& bitmap = objects[context.bitmap];
    const uint32_t colour = pixel_of(brush.uses_dc_colour ? context.dc_brush_colour : brush.colour);
    fill_polygon(context.path, bitmap.pixels, bitmap.width, bitmap.height, colour);
    return TRUE;
}
