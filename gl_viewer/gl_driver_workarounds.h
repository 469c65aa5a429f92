// gl_driver_workarounds.h - OpenGL drivers whose handling of the viewer's state is known to be
// broken, and what the viewer changes for each.
//
// setup_gl_state reads GL_RENDERER, GL_VENDOR and GL_VERSION once, in the new context, looks them
// up here and leaves out or changes only what a matching entry names; on every other driver the
// state is exactly the viewer's own. Each entry says which driver it matches, what it changes and
// why; the measurement behind it is in docs/drivers.md. A change is admitted only where the
// picture stays the same pixel for pixel (the tests compare both states on that driver).
#pragma once

#include <cstdint>

// What an entry changes; the bits of gl_driver_workarounds().
enum GlDriverChange : uint32_t {
    gl_change_no_line_smooth = 1u << 0,      // GL_LINE_SMOOTH is left disabled
    gl_change_finish_before_swap = 1u << 1,  // glFinish before each frame's host_present
};

struct GlDriverWorkaround {
    const char* name;
    // GL_RENDERER must begin with the first, GL_VENDOR and GL_VERSION contain the others; nullptr
    // matches any. (A prefix, so that layered drivers that name theirs inside, as zink does, differ.)
    const char* renderer_starts;
    const char* vendor_contains;
    const char* version_contains;
    uint32_t changes;  // GlDriverChange bits
    const char* why;
};

extern const GlDriverWorkaround GL_DRIVER_WORKAROUNDS[];
extern const int GL_DRIVER_WORKAROUND_COUNT;

// The changes of every entry that matches these strings; a missing string (nullptr) matches only
// entries that ask nothing of it.
uint32_t gl_driver_workarounds(const char* renderer, const char* vendor, const char* version);

// The changes setup_gl_state applied in the current context, 0 before it ran.
extern uint32_t gl_driver_changes_applied;
