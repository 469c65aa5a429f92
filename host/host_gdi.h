// host_gdi.h - what the GDI layer needs of the host's "GDI" mode window.
#pragma once

#include <cstdint>

// The client area size of the host window handle, or false when it is not the open window.
bool host_gdi_window_size(void* window, int* width, int* height);

// Of one row of a picture: every pixel outside columns left <= x < right is white (0x00FFFFFF).
// Empty (left >= right): the whole row is white. A bitmap keeps one per row so that clearing and
// copying touch only what was drawn, not the whole picture.
struct InkedColumns {
    int32_t left;
    int32_t right;
};
constexpr uint32_t GDI_WHITE = 0x00FFFFFF;

// Widens a row's inked columns to cover left <= x < right (not empty).
inline void ink_columns(InkedColumns& row, int32_t left, int32_t right) {
    if (row.left >= row.right) {
        row = {left, right};
    } else {
        if (left < row.left) row.left = left;
        if (right > row.right) row.right = right;
    }
}

// Copies the rectangle (already clipped to the client area) into the window's surface and has the
// window thread show it; source points at the rectangle's first pixel, stride is in pixels.
// inked (or null: anything anywhere) describes the source's rows from the rectangle's first, in
// columns counted from source_column (the source column of the rectangle's first pixel).
void host_gdi_blit(int x, int y, int width, int height, const uint32_t* source, int stride,
                   const InkedColumns* inked, int source_column);

// Whether host_gdi_blit may be called from a thread other than the one that opened the window
// (one at a time), so that the GDI layer can draw and hand over on a thread of its own.
bool host_gdi_blit_from_any_thread();

// For a host with one thread only: whether it takes `work` (the layer's recorded drawing, up to
// and including the copy just handed over) to do at the start of the caller's next pause, so
// that it overlaps the pause as a drawing thread's would. False: the layer does it at once.
bool host_gdi_draw_in_next_pause(void (*work)());

// How many copies the window thread has put on screen so far.
uint64_t host_gdi_frames_shown();

// How many copies host_gdi_blit has taken into the window's pictures so far (shown or not yet).
uint64_t host_gdi_copies_taken();
