// title_statistics.cpp - the treeview_gl caption statistics.
#include "title_statistics.h"

#include "host.h"
#include "winapi.h"

// ---- module state ------------------------------------------------------------------------------

uint32_t calls_this_second = 0;
uint32_t squares_this_frame = 0;

static uint32_t frames_this_second = 0;
static double window_start = 0.0;

// ---- functions ---------------------------------------------------------------------------------

void start_title_statistics() {
    frames_this_second = 0;
    window_start = host_seconds();
}

bool update_title_statistics() {
    const double now = host_seconds();
    const bool rewritten = now - window_start > TITLE_WINDOW_SECONDS;
    if (rewritten) {
        const CaptionText caption = format_title(frames_this_second, calls_this_second, squares_this_frame);
        host_set_title(caption.text);
        frames_this_second = 0;
        calls_this_second = 0;
        window_start = host_seconds();  // building and setting the caption belongs to no window
    } else {
        frames_this_second++;
    }
    squares_this_frame = 0;
    return rewritten;
}

static char* append(char* at, const char* end, const char* text) {
    while (*text != 0 && at < end) *at++ = *text++;
    return at;
}

// Plain decimal, no grouping; returns the end of the digits.
static char* write_decimal(char* at, uint32_t value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *at++ = digits[--count];
    return at;
}

CaptionText format_title(uint32_t frames, uint32_t calls, uint32_t squares) {
    CaptionText caption;
    char* at = caption.text;
    const char* end = caption.text + sizeof caption.text - 1;
    at = append(at, end, OPENGL_CAPTION_BASE);
    char digits[11];
    *write_decimal(digits, frames) = 0;
    at = append(at, end, digits);
    at = append(at, end, OPENGL_CAPTION_CALLS);
    at = append(at, end, format_grouped(calls).text);
    at = append(at, end, OPENGL_CAPTION_SQUARES);
    at = append(at, end, format_grouped(squares).text);
    *at = 0;
    return caption;
}

char thousands_separator_from(const char* setting) {
    return setting == nullptr || setting[0] == 0 ? ',' : setting[0];
}

GroupedText format_grouped_with(uint32_t value, char separator) {
    char digits[10];
    const int count = static_cast<int>(write_decimal(digits, value) - digits);
    GroupedText grouped;
    char* at = grouped.text;
    for (int i = 0; i < count; i++) {
        if (i > 0 && (count - i) % 3 == 0) *at++ = separator;
        *at++ = digits[i];
    }
    *at = 0;
    return grouped;
}

GroupedText format_grouped(uint32_t value) {
    char setting[127];
    const bool answered = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, setting, sizeof setting) != 0;
    return format_grouped_with(value, thousands_separator_from(answered ? setting : nullptr));
}
