// gdi_viewer.h - treeview_gdi: an off-screen canvas drawn with GDI paths, copied to the window
// once a pass, the frame count in the caption, ended by a key press or the close request. The
// viewer reaches the window only through host.h and draws only through winapi.h.
#pragma once

#include <cstdint>

#include "host.h"
#include "tree.h"
#include "winapi.h"

constexpr int GDI_WINDOW_WIDTH = 1200;
constexpr int GDI_WINDOW_HEIGHT = 700;
constexpr int GDI_COLOUR_DEPTH = 24;
// No full-screen switch (the window lasts until the end), its thread at raised priority.
constexpr uint32_t GDI_WINDOW_FLAGS = HOST_NO_FULLSCREEN | HOST_RAISED_PRIORITY;
constexpr int GDI_FRAME_PAUSE_MS = 10;
constexpr const char* GDI_CAPTION_BASE = "GDI Verdalune v2.5 / FPS: ";

// Reddish brown at the base square (depth 11) to green at the leaves (depth 0).
inline COLORREF gdi_square_colour(uint8_t depth) {
    const uint32_t d = depth;
    return static_cast<COLORREF>((255 - (10 * d + 100)) << 8) + 20 * d;
}

// A float coordinate to the nearest integer, ties to even (600.5 -> 600, 601.5 -> 602).
int32_t gdi_coordinate(float value);

// The generator's hook: one filled path per square in canvas_dc.
void emit_square(HDC canvas_dc, Point p1, Point p2, Point p3, Point p4, uint8_t depth);

void draw_tree(HDC canvas_dc, float x1, float y1, float x2, float y2, uint8_t depth);

// The off-screen canvas: a bitmap and a memory DC holding it, the DC brush and the DC pen, with
// what the DC held before.
struct GdiCanvas {
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ saved_bitmap;
    HGDIOBJ saved_brush;
    HGDIOBJ saved_pen;
};

// Creates the canvas compatible with compatible_dc (the window's DC, or the screen's).
GdiCanvas create_canvas(HDC compatible_dc);

// Releases the canvas in the shutdown order, releasing compatible_dc (for window) on the way.
void release_canvas(GdiCanvas* canvas, HWND window, HDC compatible_dc);

// Fills the canvas with white, as every pass starts.
void clear_canvas(HDC canvas_dc);

// The whole program: start-up, passes until a key press or close request, shutdown.
[[noreturn]] void treeview_gdi_main(int argc, char** argv);
