// host_fit.h - where a fixed-size picture goes in a window the desktop made another size (tiled,
// a kiosk, a full screen that sticks, an emulated full-screen mode): centred, 1:1 where it fits,
// otherwise scaled down with its aspect kept, never up. The rest of the window is the host's to
// fill with one plain colour. Full screen without a mode of the picture's size scales up too.
// Pure arithmetic, no window system: every host backend can use it.
#pragma once

// A rectangle in window pixels, top-left origin (OpenGL's viewport counts y from the bottom: use
// window_height - y - height there).
struct FitRect {
    int x;
    int y;
    int width;
    int height;
};

// The picture's place in a window of window_width x window_height. In a window of the picture's own
// size that is the whole window; an empty window gives an empty rectangle.
FitRect host_fit_picture(int window_width, int window_height, int picture_width, int picture_height);

// Full screen without a display mode of the picture's size: the picture as large as the window
// allows, scaled up or down with its aspect kept, centred (what a monitor does with such a mode).
FitRect host_fill_picture(int window_width, int window_height, int picture_width, int picture_height);

// The same place in a drawable of another resolution than the window's size counts (an output scale
// of 2 gives a drawable of twice the window's size): the window's rectangle, each edge scaled by
// drawable / window and rounded, so that at scale 1 it is host_fit_picture's.
FitRect host_fit_in_drawable(int window_width, int window_height, int drawable_width, int drawable_height,
                             int picture_width, int picture_height);
FitRect host_fill_in_drawable(int window_width, int window_height, int drawable_width, int drawable_height,
                              int picture_width, int picture_height);

// Nearest-sample scaling of a copy: for each of `count` target pixels (columns or rows) of a picture
// shown `count` wide, the source index (of `source_count`) at that pixel's centre. At count ==
// source_count it is the identity.
void host_fit_source_indices(int count, int source_count, int* indices);
