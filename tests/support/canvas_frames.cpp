#include "support/canvas_frames.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "gdi_viewer.h"

int matching_frame(const Pixels& shot, int frames) {
    HDC screen = GetDC(nullptr);
    GdiCanvas canvas = create_canvas(screen);
    sway_clock = GDI_TREE_VARIANT.clock_start;
    int found = 0;
    for (int frame = 1; frame <= frames && found == 0; frame++) {
        clear_canvas(canvas.dc);
        draw_tree(canvas.dc, 550.0f, 700.0f, 650.0f, 700.0f, 11);
        int width = 0;
        int height = 0;
        const uint32_t* pixels = gdi_bitmap_pixels(canvas.dc, &width, &height);
        const bool narrow = shot.bits[0] < 8 || shot.bits[1] < 8 || shot.bits[2] < 8;
        if (!narrow ? std::equal(shot.rgb.begin(), shot.rgb.end(), pixels)
                    : std::equal(shot.rgb.begin(), shot.rgb.end(), pixels,
                                 [&shot](uint32_t seen, uint32_t drawn) {
                                     return seen == reduced_to_bits(drawn, shot.bits);
                                 }))
            found = frame;
    }
    release_canvas(&canvas, nullptr, screen);
    return found;
}

int frozen_frame(pid_t pid, Display* display, Window window, int frames) {
    // A few looks, a quarter of a second apart: on a full machine (and under the sanitizers) the
    // first copy into a new or uncovered window can come late. A wrong picture stays wrong.
    for (int look = 0; look < 8; look++) {
        if (look > 0) usleep(250000);
        kill(pid, SIGSTOP);
        const Pixels shot = grab_window(display, window);
        kill(pid, SIGCONT);
        if (shot.width != GDI_WINDOW_WIDTH || shot.height != GDI_WINDOW_HEIGHT) continue;
        const int frame = matching_frame(shot, frames);
        if (frame > 0) return frame;
    }
    return 0;
}
