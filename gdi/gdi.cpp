// gdi.cpp - the software canvas behind our GDI calls: a table of checked handles, 32-bit bitmaps,
// memory and window device contexts and paths; the fill itself is gdi_fill.cpp.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gdi_batch.h"
#include "host_gdi.h"
#include "gdi_layer.h"

// ---- types -------------------------------------------------------------------------------------

enum ObjectKind : uint8_t { kind_free, kind_memory_dc, kind_window_dc, kind_bitmap, kind_brush, kind_pen };

constexpr int MAX_OBJECTS = 256;  // winapi.h states it

// Grows as a path needs (grow_point_arrays says why plain arrays); BeginPath empties it without
// giving the memory back.
struct Path {
    POINT* points;
    uint8_t* figure_start;  // per point: 1 where a figure begins
    int count;
    size_t capacity;
    bool open;    // between BeginPath and EndPath
    bool closed;  // EndPath done, ready to fill
};

struct GdiObject {
    ObjectKind kind;
    bool stock;
    uint16_t generation;
    // bitmaps
    int width;
    int height;
    uint32_t* pixels;
    InkedColumns* inked;  // per row: outside these columns it is white, so clears and copies skip it
    int selected_into;    // slot of the DC holding it, or -1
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
    return reinterpret_cast<void*>(static_cast<uintptr_t>(objects[slot].generation) << 16 |
                                   static_cast<uintptr_t>(slot));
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
    std::free(objects[slot].inked);
    std::free(objects[slot].path.points);
    std::free(objects[slot].path.figure_start);
    objects[slot].pixels = nullptr;
    objects[slot].inked = nullptr;
    objects[slot].path = Path{};
    objects[slot].kind = kind_free;
}

// Pixels (black) and inked columns (every row whole) for a new bitmap; false without the memory.
static bool give_pixels(GdiObject& bitmap, int width, int height) {
    bitmap.pixels =
        static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * height, sizeof(uint32_t)));
    bitmap.inked =
        static_cast<InkedColumns*>(std::malloc(static_cast<size_t>(height) * sizeof(InkedColumns)));
    if (bitmap.pixels == nullptr || bitmap.inked == nullptr) return false;
    std::fill_n(bitmap.inked, height, InkedColumns{0, width});
    bitmap.width = width;
    bitmap.height = height;
    return true;
}

static PixelTarget pixel_target(const GdiObject& bitmap) {
    return {bitmap.pixels, bitmap.inked, bitmap.width, bitmap.height};
}

static int make_stock_object(COLORREF colour, bool dc_colour, bool hollow, ObjectKind kind) {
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
    stock_slot[WHITE_BRUSH] = make_stock_object(RGB(255, 255, 255), false, false, kind_brush);
    stock_slot[BLACK_BRUSH] = make_stock_object(RGB(0, 0, 0), false, false, kind_brush);
    stock_slot[NULL_BRUSH] = make_stock_object(0, false, true, kind_brush);
    stock_slot[WHITE_PEN] = make_stock_object(RGB(255, 255, 255), false, false, kind_pen);
    stock_slot[BLACK_PEN] = make_stock_object(RGB(0, 0, 0), false, false, kind_pen);
    stock_slot[DC_BRUSH] = make_stock_object(0, true, false, kind_brush);
    stock_slot[DC_PEN] = make_stock_object(0, true, false, kind_pen);
    // The 1 x 1 bitmap every new memory DC holds; it may be selected into any number of them.
    default_bitmap_slot = new_slot(kind_bitmap);
    objects[default_bitmap_slot].stock = true;
    give_pixels(objects[default_bitmap_slot], 1, 1);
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
    gdi_batch_finish();  // every copy into the window is done once its DC is given back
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
    if (!give_pixels(objects[slot], width, height)) {
        free_slot(slot);
        return nullptr;
    }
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
    if (objects[which].kind == kind_bitmap) gdi_batch_finish();  // no recorded work may still use it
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
        if (bitmap != default_bitmap_slot && chosen.selected_into >= 0 && chosen.selected_into != dc_slot)
            return nullptr;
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
    gdi_batch_finish();
    const GdiObject& bitmap = objects[objects[slot].bitmap];
    // The caller may write through it (tests do): no row is known to be white any more.
    std::fill_n(bitmap.inked, bitmap.height, InkedColumns{0, bitmap.width});
    *width = bitmap.width;
    *height = bitmap.height;
    return bitmap.pixels;
}

BOOL GdiFlush() {
    gdi_batch_finish();
    return TRUE;
}

int gdi_object_count() {
    int count = 0;
    for (const GdiObject& object : objects) count += object.kind != kind_free && !object.stock;
    return count;
}

// ---- functions: BitBlt -------------------------------------------------------------------------

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x, int source_y,
            DWORD rop) {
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
    const InkedColumns* source_inked = nullptr;
    int source_width = 0;
    if (rop == SRCCOPY) {
        const int source_slot = slot_of(source, kind_memory_dc);
        if (source_slot == 0) return FALSE;
        const GdiObject& bitmap = objects[objects[source_slot].bitmap];
        source_pixels = bitmap.pixels;
        source_inked = bitmap.inked;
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
    const int64_t source_top = top - y + source_y;
    const int64_t source_left = left - x + source_x;
    const uint32_t* from = nullptr;
    if (source_pixels != nullptr) from = source_pixels + source_top * source_width + source_left;
    if (target.kind == kind_window_dc) {
        if (from == nullptr) return FALSE;  // window fills are not needed by anyone
        gdi_batch_window(static_cast<int>(left), static_cast<int>(top), w, h, from, source_width,
                         source_inked + source_top, static_cast<int>(source_left));
        return TRUE;
    }
    const PixelTarget pixels = pixel_target(objects[target.bitmap]);
    if (from == nullptr) {
        gdi_batch_rectangle(pixels, static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                            static_cast<int>(bottom), rop == WHITENESS);
    } else {
        gdi_batch_copy(pixels, static_cast<int>(left), static_cast<int>(top), w, h, from, source_width);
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
    return TRUE;
}

// False without the memory (the path is then left as it was).
static bool add_point(Path& path, POINT point, bool figure_start) {
    if (static_cast<size_t>(path.count) == path.capacity &&
        (path.count >= (1 << 27) ||
         !grow_point_arrays(&path.points, &path.figure_start, &path.capacity, path.capacity + 1)))
        return false;
    path.points[path.count] = point;
    path.figure_start[path.count] = figure_start ? 1 : 0;
    path.count++;
    return true;
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    const int slot = slot_of(dc, kind_memory_dc, kind_window_dc);
    if (slot == 0) return FALSE;
    GdiObject& context = objects[slot];
    if (context.path.open) {
        Path& path = context.path;
        // A second move in a row replaces the figure's start instead of leaving a lone point.
        if (path.count > 0 && path.figure_start[path.count - 1] != 0) path.count--;
        if (!add_point(path, {x, y}, true)) return FALSE;
    }
    if (previous != nullptr) *previous = context.position;
    context.position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    const int slot = slot_of(dc, kind_memory_dc, kind_window_dc);
    if (slot == 0) return FALSE;
    GdiObject& context = objects[slot];
    Path& path = context.path;
    if (!path.open) return FALSE;  // stroking outside a path is not drawn by this layer
    if (path.count == 0 && !add_point(path, context.position, true)) return FALSE;
    if (!add_point(path, {x, y}, false)) return FALSE;
    context.position = {x, y};
    return TRUE;
}

BOOL EndPath(HDC dc) {
    const int slot = slot_of(dc, kind_memory_dc, kind_window_dc);
    if (slot == 0 || !objects[slot].path.open) return FALSE;
    objects[slot].path.open = false;
    objects[slot].path.closed = true;
    return TRUE;
}

BOOL FillPath(HDC dc) {
    const int slot = slot_of(dc, kind_memory_dc, kind_window_dc);
    if (slot == 0) return FALSE;
    GdiObject& context = objects[slot];
    if (!context.path.closed) return FALSE;
    context.path.closed = false;                       // the path is consumed, filled or not
    if (context.kind != kind_memory_dc) return FALSE;  // window drawing goes through BitBlt
    const GdiObject& brush = objects[context.brush];
    if (brush.hollow) return TRUE;
    const GdiObject& bitmap = objects[context.bitmap];
    const uint32_t colour = pixel_of(brush.uses_dc_colour ? context.dc_brush_colour : brush.colour);
    return gdi_batch_fill(pixel_target(bitmap), context.path.points, context.path.figure_start,
                          context.path.count, colour)
               ? TRUE
               : FALSE;
}
