// host_web_gdi.cpp - the "GDI" mode on the page: a 2D canvas that the GDI layer's copies into the
// window land on (host_gdi.h), whole, one putImageData per copy.
//
// There is no window thread: copies are made on the page's one thread, at once, so
// host_gdi_blit_from_any_thread is false and the GDI layer draws on the caller's thread. The
// canvas shows black until the first copy, as the desktop window shows the host's surface. The
// picture goes through one RGBA buffer of the canvas's size, kept for the whole run; the browser
// shows it when the program next pauses. Depends on emscripten's runtime.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "host_gdi.h"
#include "host_web.h"

// ---- module state ------------------------------------------------------------------------------

static uint8_t* rgba = nullptr;  // width x height, 4 bytes a pixel, as ImageData wants them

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
    rgba = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * height, 4));
    return rgba != nullptr;
}

bool host_gdi_window_size(void* window, int* width, int* height) {
    if (window == nullptr || window != host_window_handle()) return false;
    *width = host.width;
    *height = host.height;
    return true;
}

void host_gdi_blit(int x, int y, int width, int height, const uint32_t* source, int stride,
                   const InkedColumns* inked, int source_column) {
    (void)inked;  // outside the inked columns the source is white in memory too
    (void)source_column;
    if (rgba == nullptr || width <= 0 || height <= 0) return;
    for (int row = 0; row < height; row++) {
        const uint32_t* from = source + static_cast<size_t>(row) * stride;
        uint8_t* to = rgba + (static_cast<size_t>(y + row) * host.width + x) * 4;
        for (int column = 0; column < width; column++) {
            const uint32_t pixel = from[column];  // 0x00RRGGBB
            // Little-endian: bytes R, G, B, 255.
            const uint32_t out = (pixel >> 16 & 0xFF) | (pixel & 0xFF00) | (pixel & 0xFF) << 16 | 0xFF000000u;
            __builtin_memcpy(to + column * 4, &out, 4);
        }
    }
    page_put_2d(rgba, x, y, width, height);
    host_web_frame_shown();
}

bool host_gdi_blit_from_any_thread() { return false; }

uint64_t host_gdi_frames_shown() { return host.frames_shown; }
