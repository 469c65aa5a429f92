// gdi_viewer.cpp - treeview_gdi: start-up, canvas, emitter, frame loop and shutdown.
#include "gdi_viewer.h"

#include <cmath>
#include <cstring>
#include <cstdio>

#include "host.h"

int32_t gdi_coordinate(float value) {
    // Beyond the 32-bit range the ends, NaN the bottom one (what x86's conversion gives).
    if (std::isnan(value) || value < -2147483648.0f) return INT32_MIN;
    if (value >= 2147483648.0f) return INT32_MAX;
    // Adding 1.5 * 2^52 rounds a double of magnitude below 2^51 to a whole number, to nearest with
    // ties to even (the rounding of the addition) on every IEEE target, and leaves that number in
    // the low bits of the sum's mantissa (two's complement) since the sum's unit is 1; a float
    // widens exactly. Reading the bits needs no conversion instruction, which a browser checks.
    constexpr double ROUNDER = 6755399441055744.0;
    const double sum = static_cast<double>(value) + ROUNDER;
    uint64_t bits = 0;
    std::memcpy(&bits, &sum, sizeof bits);  // std::bit_cast, which the web build's library lacks
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

void emit_square(HDC canvas_dc, Point p1, Point p2, Point p3, Point p4, uint8_t depth) {
    const int32_t x1 = gdi_coordinate(p1.x);
    const int32_t y1 = gdi_coordinate(p1.y);
    BeginPath(canvas_dc);
    MoveToEx(canvas_dc, x1, y1, nullptr);
    LineTo(canvas_dc, gdi_coordinate(p2.x), gdi_coordinate(p2.y));
    LineTo(canvas_dc, gdi_coordinate(p3.x), gdi_coordinate(p3.y));
    LineTo(canvas_dc, gdi_coordinate(p4.x), gdi_coordinate(p4.y));
    LineTo(canvas_dc, x1, y1);
    EndPath(canvas_dc);
    SetDCBrushColor(canvas_dc, gdi_square_colour(depth));
    FillPath(canvas_dc);
}

void draw_tree(HDC canvas_dc, float x1, float y1, float x2, float y2, uint8_t depth) {
    generate_tree<GDI_TREE_VARIANT, emit_square>(canvas_dc, x1, y1, x2, y2, depth);
}

GdiCanvas create_canvas(HDC compatible_dc) {
    GdiCanvas canvas;
    canvas.bitmap = CreateCompatibleBitmap(compatible_dc, GDI_WINDOW_WIDTH, GDI_WINDOW_HEIGHT);
    canvas.dc = CreateCompatibleDC(compatible_dc);
    canvas.saved_bitmap = SelectObject(canvas.dc, canvas.bitmap);
    canvas.saved_brush = SelectObject(canvas.dc, GetStockObject(DC_BRUSH));
    canvas.saved_pen = SelectObject(canvas.dc, GetStockObject(DC_PEN));
    return canvas;
}

void release_canvas(GdiCanvas* canvas, HWND window, HDC compatible_dc) {
    SelectObject(canvas->dc, canvas->saved_bitmap);
    ReleaseDC(window, compatible_dc);
    DeleteObject(canvas->bitmap);
    SelectObject(canvas->dc, canvas->saved_brush);
    SelectObject(canvas->dc, canvas->saved_pen);
    DeleteDC(canvas->dc);
}

void clear_canvas(HDC canvas_dc) {
    BitBlt(canvas_dc, 0, 0, GDI_WINDOW_WIDTH, GDI_WINDOW_HEIGHT, canvas_dc, 0, 0, WHITENESS);
}

void treeview_gdi_main(int argc, char** argv) {
    sway_clock = GDI_TREE_VARIANT.clock_start;
    host_init(argc, argv);
    host_select_driver("GDI");
    // With no window no key or close request could ever end the loop: end here instead (the host
    // has said why).
    if (host_open_window(GDI_WINDOW_WIDTH, GDI_WINDOW_HEIGHT, GDI_COLOUR_DEPTH, 1, GDI_WINDOW_FLAGS, 0) != 0)
        host_shutdown(1);
    const char* caption_base = GDI_CAPTION_BASE;
    host_set_title(caption_base);
    HWND window = static_cast<HWND>(host_window_handle());
    HDC window_dc = GetDC(window);
    GdiCanvas canvas = create_canvas(window_dc);
    HDC canvas_dc = canvas.dc;
    clear_canvas(canvas_dc);
    uint32_t frames_this_second = 0;
    WindowEvent event = {};
    double window_start = host_seconds();

    for (;;) {
        clear_canvas(canvas_dc);
        draw_tree(canvas_dc, GDI_TREE_VARIANT.base_start.x, GDI_TREE_VARIANT.base_start.y,
                  GDI_TREE_VARIANT.base_end.x, GDI_TREE_VARIANT.base_end.y, GDI_TREE_VARIANT.depth);
        BitBlt(window_dc, 0, 0, GDI_WINDOW_WIDTH, GDI_WINDOW_HEIGHT, canvas_dc, 0, 0, SRCCOPY);
        if (host_seconds() - window_start > TITLE_WINDOW_SECONDS) {
            char caption[64];
            std::snprintf(caption, sizeof caption, "%s%u", caption_base, frames_this_second);
            host_set_title(caption);
            frames_this_second = 0;
            window_start = host_seconds();
        } else {
            frames_this_second++;
        }
        if (host_next_event(&event) && (event.type == HOST_EVENT_KEY_DOWN || event.type == HOST_EVENT_CLOSE))
            break;
        host_sleep_ms(GDI_FRAME_PAUSE_MS);
    }

    release_canvas(&canvas, window, window_dc);
    host_shutdown(0);
}
