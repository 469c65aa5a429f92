// gl_driver_workarounds.cpp - the table of driver workarounds and its matching.
#include "gl_driver_workarounds.h"

#include <cstring>

const GlDriverWorkaround GL_DRIVER_WORKAROUNDS[] = {
    {
        "llvmpipe-line-smooth",
        "llvmpipe",
        nullptr,  // "Mesa" now, "VMware, Inc." in older releases
        "Mesa",
        gl_change_no_line_smooth,
        // Measured with Mesa 22.3.6 under Xvfb. With GL_LINE_SMOOTH on and no multisampling Mesa
        // marks every primitive line-smoothed; once the sway carries a vertex outside the viewport
        // (about frame 89) each clipped polygon re-binds the rasterizer state and llvmpipe copies
        // ~33 KB of fragment state per polygon: frames go from ~48 ms to 600-960 ms for the rest
        // of the run (scripts/bench.sh: median 690 ms against 63 ms over frames 1..600), and
        // resident memory grows by over 100 MB. Mesa 25.0.7 (Debian 13) still has the slow path,
        // milder: bench_gl_frame's frames 101-291 with line smoothing on take 3.2 times frames
        // 1-81 (244 against 75 ms), where Mesa 22.3.6 takes 12.1 times (931 against 77 ms), one
        // run each on a shared machine; the viewer's state keeps both flat. Line smoothing applies
        // to line primitives only and the viewer draws filled polygons: the back buffers of frames
        // 1, 101, 115, 120 and 330 are identical with it on and off.
        "line smoothing makes llvmpipe's frames 3 (Mesa 25) to 12 (Mesa 22) times slower once squares "
        "leave the window, and never changes a polygon's pixels",
    },
    {
        "zink-on-lavapipe-finish-before-swap",
        "zink (llvmpipe",  // zink over Vulkan on lavapipe; over a GPU's Vulkan driver it was not measured
        nullptr,           // "Collabora Ltd"
        "Mesa",
        gl_change_finish_before_swap,
        // Measured with Mesa 22.3.6, zink on lavapipe, under Xvfb. zink records a frame's 131,071
        // immediate-mode draws faster than lavapipe runs them, and its buffer swap lets the backlog
        // grow: every few frames one swap waits for it, 0.4 s at the start, 3.5 s after a minute
        // (every 3rd swap at first, every 19th after a minute), and resident memory grows without
        // bound (136 MB to 450 MB in a minute, the same in a bare loop of these calls whatever the
        // smoothing, blending and depth state; a glFinish after the swap changes nothing). A
        // glFinish before the swap drains each frame: 146-155 MB over 90 s, no swap over 0.3 s,
        // the same frames per minute (about 4 a second), Escape read within a frame. It waits
        // only; the pixels are the same.
        "zink's buffer swap lets the frames it has not drawn pile up: memory grows without bound and "
        "swaps stall for seconds",
    },
};
const int GL_DRIVER_WORKAROUND_COUNT = sizeof GL_DRIVER_WORKAROUNDS / sizeof GL_DRIVER_WORKAROUNDS[0];

uint32_t gl_driver_changes_applied = 0;

static bool contains(const char* text, const char* wanted) {
    if (wanted == nullptr) return true;
    return text != nullptr && std::strstr(text, wanted) != nullptr;
}

uint32_t gl_driver_workarounds(const char* renderer, const char* vendor, const char* version) {
    uint32_t changes = 0;
    for (const GlDriverWorkaround& entry : GL_DRIVER_WORKAROUNDS) {
        const bool renderer_matches =
            entry.renderer_starts == nullptr ||
            (renderer != nullptr &&
             std::strncmp(renderer, entry.renderer_starts, std::strlen(entry.renderer_starts)) == 0);
        if (renderer_matches && contains(vendor, entry.vendor_contains) &&
            contains(version, entry.version_contains)) {
            changes |= entry.changes;
        }
    }
    return changes;
}
