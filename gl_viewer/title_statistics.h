// title_statistics.h - the treeview_gl caption statistics.
#pragma once

#include <cstdint>

extern uint32_t calls_this_second;
extern uint32_t squares_this_frame;

void start_title_statistics();

// Once per generator call, on the hot path: two plain increments.
inline void count_square() {
    squares_this_frame++;
    calls_this_second++;
}

void update_title_statistics();
