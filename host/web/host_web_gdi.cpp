// host_web_gdi.cpp - the "GDI" mode on the page: a 2D canvas that the GDI layer's copies into the
// window land on (host_gdi.h), whole, one putImageData per copy.
//
// There is no window thread: copies are made on the page's one thread, so
// host_gdi_blit_from_any_thread is false, and the GDI layer's drawing for a frame (up to its copy
// here) is done at the start of the viewer's next pause, which it shortens by its own time. The
// canvas shows black until the first copy, as the desktop window shows the host's surface. The
// picture goes through one RGBA buffer of the canvas's size, kept for the whole run; the browser
// shows it when the program next pauses; a copy converts and sends only the columns drawn on now
// or at the last copy (the GDI layer says which), the rest being white. Depends on emscripten's
// runtime.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_gdi.h"
#include "host_web.h"

// ---- module state ------------------------------------------------------------------------------

static uint8_t* rgba = nullptr;  // width x height, 4 bytes a pixel, as ImageData wants them
// Per row of rgba: outside these columns it is white.
static InkedColumns* shown_inked = nullptr;

// ---- functions ---------------------------------------------------------------------------------

// clang-format off
EM_JS(int, page_open_2d, (int width, int height), {
    var canvas = document.getElementById('canvas');
    if (!canvas) return 0;
    canvas.width = width;
    canvas.height = height;
    var context = canvas.getContext('2d', {alpha: false});
    if (!context) return 0;
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
    Module.treeviewCanvas2d = {context: context, image: null, buffer: null, width: width, height: height};
    return 1;
});

// The ImageData is a view of the program's memory: made again only when that memory has grown.
EM_JS(void, page_put_2d, (const uint8_t* pixels, int x, int y, int width, int height), {
    var c = Module.treeviewCanvas2d;
    if (c.buffer !== HEAPU8.buffer) {
        c.buffer = HEAPU8.buffer;
        c.image = new ImageData(new Uint8ClampedArray(c.buffer, pixels, c.width * c.height * 4), c.width, c.height);
    }
    c.context.putImageData(c.image, 0, 0, x, y, width, height);
});
// clang-format on

bool host_web_open_gdi_canvas(int width, int height, char* why, size_t why_size) {
    if (!page_open_2d(width, height)) {
        std::snprintf(why, why_size, "the page has no canvas with a 2D context");
        return false;
    }
    std::free(rgba);
    std::free(shown_inked);
    // Black, as the canvas starts: every column "inked" until the first copy.
    rgba = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height * 4));
    shown_inked = static_cast<InkedColumns*>(std::malloc(sizeof(InkedColumns) * height));
    if (rgba == nullptr || shown_inked == nullptr) {
        std::snprintf(why, why_size, "no memory for the picture");
        return false;
    }
    for (size_t i = 0; i < static_cast<size_t>(width) * height; i++) {
        const uint32_t black = 0xFF000000u;
        __builtin_memcpy(rgba + i * 4, &black, 4);
    }
    for (int row = 0; row < height; row++) shown_inked[row] = {0, width};
    return true;
}

bool host_gdi_window_size(void* window, int* width, int* height) {
    if (window == nullptr || window != host_window_handle()) return false;
    *width = host.width;
    *height = host.height;
    return true;
}

// 0x00RRGGBB to the bytes R, G, B, 255 (little-endian), columns [from, to) of one row.
static void convert_row(const uint32_t* source, uint8_t* out, int from, int to) {
    for (int column = from; column < to; column++) {
        const uint32_t pixel = source[column];
        const uint32_t bytes = (pixel >> 16 & 0xFF) | (pixel & 0xFF00) | (pixel & 0xFF) << 16 | 0xFF000000u;
        __builtin_memcpy(out + column * 4, &bytes, 4);
    }
}

static void fill_white(uint8_t* out, int from, int to) {
    if (from < to) std::memset(out + from * 4, 0xFF, static_cast<size_t>(to - from) * 4);
}

void host_gdi_blit(int x, int y, int width, int height, const uint32_t* source, int stride,
                   const InkedColumns* inked, int source_column) {
    if (rgba == nullptr || width <= 0 || height <= 0) return;
    // Outside a row's inked columns the source is white: only the columns inked now or at the
    // last copy need converting (the rest is white in the buffer already), and only the box
    // around them goes to the canvas.
    int box_left = width, box_right = 0, box_top = height, box_bottom = 0;
    for (int row = 0; row < height; row++) {
        const uint32_t* from = source + static_cast<size_t>(row) * stride;
        uint8_t* to = rgba + (static_cast<size_t>(y + row) * host.width + x) * 4;
        InkedColumns& shown = shown_inked[y + row];
        int left = 0, right = width;  // in the rectangle's columns
        if (inked != nullptr) {
            left = std::max(0, inked[row].left - source_column);
            right = std::min(width, inked[row].right - source_column);
        }
        // What the buffer holds there besides white, in the rectangle's columns.
        const int shown_left = std::max(0, shown.left - x), shown_right = std::min(width, shown.right - x);
        const bool has_ink = left < right, had_ink = shown_left < shown_right;
        if (has_ink) {
            convert_row(from, to, left, right);
            fill_white(to, shown_left, std::min(shown_right, left));
            fill_white(to, std::max(shown_left, right), shown_right);
        } else {
            fill_white(to, shown_left, shown_right);
        }
        if (has_ink || had_ink) {
            box_left = std::min(box_left, has_ink && had_ink ? std::min(left, shown_left)
                                          : has_ink          ? left
                                                             : shown_left);
            box_right = std::max(box_right, has_ink && had_ink ? std::max(right, shown_right)
                                            : has_ink          ? right
                                                               : shown_right);
            box_top = std::min(box_top, row);
            box_bottom = row + 1;
        }
        // The row's non-white columns in the buffer from now on, in canvas columns; a copy that
        // covers only part of the row keeps what lies outside it.
        const bool whole_row = x == 0 && width == host.width;
        if (whole_row) {
            shown = has_ink ? InkedColumns{x + left, x + right} : InkedColumns{0, 0};
        } else if (has_ink) {
            ink_columns(shown, x + left, x + right);
        }
    }
    if (box_left < box_right)
        page_put_2d(rgba, x + box_left, y + box_top, box_right - box_left, box_bottom - box_top);
    host_web_frame_shown();
}

bool host_gdi_blit_from_any_thread() { return false; }

// The page has one thread, so the frame's drawing goes where the desktop's drawing thread puts
// it: into the viewer's pause, which it shortens by its own time (host_sleep_ms). A frame the
// page is to hold is drawn at once, so that the hold starts where the desktop's would.
bool host_gdi_draw_in_next_pause(void (*work)()) {
    if (host.hold_frame != 0 && host.frames_shown + 1 >= host.hold_frame) return false;
    host.work_in_pause = work;
    return true;
}

uint64_t host_gdi_frames_shown() { return host.frames_shown; }
