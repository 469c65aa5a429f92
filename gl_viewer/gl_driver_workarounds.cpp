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
        // With GL_LINE_SMOOTH on and no multisampling the driver marks every primitive
        // line-smoothed; once the tree carries a vertex outside the viewport (about frame 89) each
        // clipped polygon re-binds the rasterizer state and copies its fragment state: frames
        // several times slower for the rest of the run, and resident memory growing. Line
        // smoothing applies to line primitives only and the viewer draws filled polygons, so the
        // pixels are the same with it on and off (gl_state_test compares). The measurements, per
        // driver release: docs/drivers.md, "gl_viewer/gl_driver_workarounds.cpp".
        "line smoothing makes llvmpipe's frames 3 (Mesa 25) to 12 (Mesa 22) times slower once squares "
        "leave the window, and never changes a polygon's pixels",
    },
    {
        "zink-on-lavapipe-finish-before-swap",
        "zink (llvmpipe",  // zink over Vulkan on lavapipe; over a GPU's Vulkan driver it was not measured
        nullptr,           // "Collabora Ltd"
        "Mesa",
        gl_change_finish_before_swap,
        // zink records a frame's 131,071 immediate-mode draws faster than lavapipe runs them, and
        // its buffer swap lets the backlog grow: every few frames one swap waits seconds for it,
        // and resident memory grows without bound, whatever the smoothing, blending and depth
        // state (a glFinish after the swap changes nothing). A glFinish before the swap drains
        // each frame: memory flat, no long swap, as many frames, Escape read within a frame. It
        // waits only; the pixels are the same. The measurements: docs/drivers.md,
        // "gl_viewer/gl_driver_workarounds.cpp".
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
