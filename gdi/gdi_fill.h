// gdi_fill.h - the polygon fill of our GDI layer, alone. Fills the closed figures given by points
// (figure_start[i] non-zero where a figure begins; point 0 always begins one) with colour by the
// even-odd rule: pixel (x, y) is filled when the point (x, y) lies inside, a point on a left or
// top edge inside, on a right or bottom edge outside. Coordinates may lie anywhere in the 32-bit
// plane; only pixels of the width x height array are written. Any number of points; the edge
// tables are kept between calls (not thread-safe, like the layer). inked (one per row, or null)
// grows to cover every pixel written.
#pragma once

#include <cstdint>

#include "gdi_layer.h"
#include "host_gdi.h"

void fill_figures(const POINT* points, const uint8_t* figure_start, int count, uint32_t* pixels, int width,
                  int height, uint32_t colour, InkedColumns* inked);
