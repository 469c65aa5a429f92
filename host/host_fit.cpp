// host_fit.cpp - the picture's place and scaling in a window of another size (host_fit.h).
// Integer arithmetic only (64-bit products), so every backend and test gets the same pixels.
#include "host_fit.h"

#include <cstdint>

// Finds where a fixed-size picture sits in a window or drawable, and which source pixels a scaled
// copy samples. Both window-level functions end in place_picture and differ only in whether it may
// enlarge. The drawable versions take that window rectangle and pass it through in_drawable, which
// converts its edges to drawable pixels. An empty size at either stage gives an all-zero
// rectangle, which callers can recognise by its zero width. Nothing is stored between calls.
static FitRect place_picture(int window_width, int window_height, int picture_width, int picture_height,
                             bool scale_up) {
    if (window_width <= 0 || window_height <= 0 || picture_width <= 0 || picture_height <= 0)
        return {0, 0, 0, 0};
    int width = picture_width;
    int height = picture_height;
    if (scale_up || width > window_width || height > window_height) {
        // Scaled down by the tighter of the two ratios: that side fills the window, the other is
        // rounded to the nearest pixel.
        const int64_t across = static_cast<int64_t>(window_width) * picture_height;
        const int64_t down = static_cast<int64_t>(window_height) * picture_width;
        // Compares window_width / picture_width with window_height / picture_height by
        // cross-multiplying, so no fraction is lost. For 1280x720 in 1000x500, across is 720000
        // and down 640000: the height becomes 500 and the width 640000 / 720, rounded to 889.
        if (across <= down) {
            width = window_width;
            height =
                static_cast<int>((across * 2 + picture_width) / (2 * static_cast<int64_t>(picture_width)));
        } else {
            height = window_height;
            width =
                static_cast<int>((down * 2 + picture_height) / (2 * static_cast<int64_t>(picture_height)));
        }
        // A very flat picture can round to nothing: 1000x1 in 100x100 gives height 0, raised here
        // to 1.
        if (width < 1) width = 1;
        if (height < 1) height = 1;
        if (width > window_width) width = window_width;
        if (height > window_height) height = window_height;
    }
    // An odd leftover pixel goes to the right or bottom, as the division rounds down.
    return {(window_width - width) / 2, (window_height - height) / 2, width, height};
}

FitRect host_fit_picture(int window_width, int window_height, int picture_width, int picture_height) {
    return place_picture(window_width, window_height, picture_width, picture_height, false);
}

FitRect host_fill_picture(int window_width, int window_height, int picture_width, int picture_height) {
    return place_picture(window_width, window_height, picture_width, picture_height, true);
}

// n * to / from, to the nearest.
static int scaled(int n, int to, int from) {
    return static_cast<int>((static_cast<int64_t>(n) * to * 2 + from) / (2 * static_cast<int64_t>(from)));
}

static FitRect in_drawable(FitRect place, int window_width, int window_height, int drawable_width,
                           int drawable_height) {
    // A non-empty place also proves that the window sizes are positive, so scaled never divides by
    // zero below.
    if (place.width == 0 || drawable_width <= 0 || drawable_height <= 0) return {0, 0, 0, 0};
    const int left = scaled(place.x, drawable_width, window_width);
    const int top = scaled(place.y, drawable_height, window_height);
    // Edges are scaled, not sizes, so that neighbouring areas still meet. From 3 to 5 pixels,
    // edges 1 and 2 become 2 and 3: width 1, where scaling the width alone would give 2.
    const int right = scaled(place.x + place.width, drawable_width, window_width);
    const int bottom = scaled(place.y + place.height, drawable_height, window_height);
    return {left, top, right - left, bottom - top};
}

FitRect host_fit_in_drawable(int window_width, int window_height, int drawable_width, int drawable_height,
                             int picture_width, int picture_height) {
    return in_drawable(host_fit_picture(window_width, window_height, picture_width, picture_height),
                       window_width, window_height, drawable_width, drawable_height);
}

FitRect host_fill_in_drawable(int window_width, int window_height, int drawable_width, int drawable_height,
                              int picture_width, int picture_height) {
    return in_drawable(host_fill_picture(window_width, window_height, picture_width, picture_height),
                       window_width, window_height, drawable_width, drawable_height);
}

void host_fit_source_indices(int count, int source_count, int* indices) {
    for (int i = 0; i < count; i++) {
        // The centre of target pixel i is (2i + 1) / (2 * count) of the way across. Showing 4
        // source pixels in 2 picks indices 1 and 3.
        const int64_t at =
            ((2 * static_cast<int64_t>(i) + 1) * source_count) / (2 * static_cast<int64_t>(count));
        indices[i] = static_cast<int>(at < source_count ? at : source_count - 1);
    }
}
