// title_statistics.cpp - the treeview_gl caption statistics.
#include "title_statistics.h"

uint32_t calls_this_second = 0;
uint32_t squares_this_frame = 0;

void start_title_statistics() {}

void update_title_statistics() {
    squares_this_frame = 0;
}
