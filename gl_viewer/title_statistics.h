// title_statistics.h - the treeview_gl caption: frames, generator calls and squares, rewritten
// when a measuring window of more than TITLE_WINDOW_SECONDS (host.h) has passed.
//
// start_title_statistics opens the first window (after the window and OpenGL state exist);
// count_square runs once per generator call; update_title_statistics once per frame after the
// frame is presented. The calls figure includes the frame that triggers the update, so at depth 16
// it is (FPS + 1) x 131,071. Single-threaded, no allocation.
#pragma once

#include <cstdint>

constexpr const char* OPENGL_CAPTION_BASE = "OpenGL Verdalune v2.5 , FPS: ";
constexpr const char* OPENGL_CAPTION_CALLS = " ___ #Recursion calls / s: ";
constexpr const char* OPENGL_CAPTION_SQUARES = " ___ #Rectangles: ";

extern uint32_t calls_this_second;
extern uint32_t squares_this_frame;

struct GroupedText {
    char text[16];  // "4,294,967,295" at the longest
};

struct CaptionText {
    char text[128];  // 110 bytes at the longest
};

void start_title_statistics();

// On the hot path: two plain increments, nothing else.
inline void count_square() {
    squares_this_frame++;
    calls_this_second++;
}

// True when it rewrote the caption (about once a second).
bool update_title_statistics();

CaptionText format_title(uint32_t frames, uint32_t calls, uint32_t squares);

// Decimal digits grouped by three with the user's thousands separator, fetched on every call.
GroupedText format_grouped(uint32_t value);

// The separator byte from a thousands-separator query: its first byte, "," when the query failed
// (setting is null) or gave an empty text.
char thousands_separator_from(const char* setting);
GroupedText format_grouped_with(uint32_t value, char separator);
