// gdi_batch.h - the GDI layer's pixel work, done in the order the calls came but not inside them.
//
// The drawing calls (FillPath, BitBlt) check their arguments and record what to do; the work is
// done on a drawing thread of the layer's own once a BitBlt hands a picture to the window, so the
// caller's thread goes on while the last frame is drawn and handed over (as Windows batches GDI
// calls). The caller's thread records at most one frame ahead: handing over a frame waits only
// while the one before it is still being drawn. Whatever reads or frees pixels first waits until
// everything recorded is done (gdi_batch_finish); without a window the work is done then, on
// the caller's thread, and no drawing thread is started. Records are kept from frame to frame, so
// a steady frame allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gdi_layer.h"
#include "host_gdi.h"

// A bitmap's pixels as the work sees them (they stay put until the bitmap is deleted, which
// finishes the work first).
struct PixelTarget {
    uint32_t* pixels;
    InkedColumns* inked;
    int width;
    int height;
};

// Room for needed points in a pair of arrays (the points and their figure-start flags), grown at
// least twofold; false without the memory, both arrays then as they were. Paths and the batch keep
// plain arrays: a frame adds its 20,000 points a few at a time, where a vector's push or insert (a
// call of memset or memcpy in a browser) would cost more than the copy itself.
bool grow_point_arrays(POINT** points, uint8_t** figure_start, size_t* capacity, size_t needed);

// False without the memory to record it.
bool gdi_batch_fill(const PixelTarget& target, const POINT* points, const uint8_t* figure_start, int count,
                    uint32_t colour);
// WHITENESS or BLACKNESS over a rectangle already clipped to the bitmap.
void gdi_batch_rectangle(const PixelTarget& target, int left, int top, int right, int bottom, bool white);
// A clipped copy between bitmaps (the same one too: as if through a temporary).
void gdi_batch_copy(const PixelTarget& target, int left, int top, int width, int height, const uint32_t* from,
                    int source_width);
// A clipped copy into the window (host_gdi_blit's arguments); hands the recorded frame over.
void gdi_batch_window(int left, int top, int width, int height, const uint32_t* from, int source_width,
                      const InkedColumns* source_inked, int source_left);
void gdi_batch_finish();
