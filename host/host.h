// host.h - window, input, clock and pause services of the two viewers.
//
// One window per process. Call host_init first, optionally host_select_driver("GDI") and
// host_set_title, then host_open_window. In OpenGL mode (flag HOST_OPENGL) the context is current on
// the calling thread when host_open_window returns, and window messages are handled only inside
// host_present, which swaps buffers first; there is no host thread.
//
// host_open_window returns 0 on success. On failure it has already written one line to standard
// error naming what could not be opened and why, nothing is left open, and it returns non-zero.
// Without a display it fails rather than open an invisible window.
//
// Input
//   Key buffer: at most HOST_KEY_BUFFER_SIZE codes wait; a new one drops the oldest. host_read_key
//   gives the oldest as text: one byte for codes below 256 (code page 437; Escape is "\x1b"),
//   otherwise two bytes, 255 then the PC scan code of an extended key (F1 is "\xff\x3b"). F10, Alt
//   alone and Alt+F4 give nothing. A close request (close box, window manager) adds HOST_CLOSE_KEY
//   ("\xff" "k") and a HOST_EVENT_CLOSE event; the window stays open until host_shutdown.
//   Event queue: at most HOST_EVENT_QUEUE_SIZE WindowEvent records wait; a new one drops the oldest.
//   Signals keep their usual meaning: Ctrl+C, SIGTERM or SIGHUP ends the process, never a close
//   request; in full screen the display mode is put back first (within a frame).
//
// Captions are bytes in Windows-1252, the ANSI code page of these programs; the first 127 are kept.
// Before a window exists the text becomes its first caption; without one the first caption is the
// executable's file name without directory and extension.
#pragma once

#include <cstdint>

// host_open_window flags.
constexpr uint32_t HOST_OPENGL = 0x02;
constexpr uint32_t HOST_NO_FULLSCREEN = 0x04;
constexpr uint32_t HOST_RAISED_PRIORITY = 0x80;

constexpr int HOST_KEY_BUFFER_SIZE = 15;
constexpr int HOST_EVENT_QUEUE_SIZE = 127;
constexpr int HOST_TITLE_BYTES = 127;
constexpr uint32_t HOST_CLOSE_KEY = 0x6BFF;

// Event types. Words of WindowEvent by type:
//   key events (1-3):       data[0] PC scan code (0x100 added for extended keys), data[1] the
//                           character in code page 437 or 0, data[2] modifiers (HOST_MOD_*),
//                           data[3] 1 for a release, 0 for a press
//   mouse events (4-8, 14): data[0] x, data[1] y (client pixels), data[2] button (1 left, 2 middle,
//                           3 right) for 5-7, the button mask for 4, wheel steps for 8 and 14
//   all others:             zero
enum : int32_t {
    HOST_EVENT_KEY_DOWN = 1,   // first press
    HOST_EVENT_KEY_OTHER = 2,  // release, or a press with Alt held
    HOST_EVENT_KEY_REPEAT = 3,
    HOST_EVENT_MOUSE_MOVE = 4,
    HOST_EVENT_BUTTON_DOWN = 5,
    HOST_EVENT_BUTTON_UP = 6,
    HOST_EVENT_DOUBLE_CLICK = 7,
    HOST_EVENT_WHEEL = 8,
    HOST_EVENT_POINTER_ENTER = 9,
    HOST_EVENT_POINTER_LEAVE = 10,
    HOST_EVENT_FOCUS_GAINED = 11,
    HOST_EVENT_FOCUS_LOST = 12,
    HOST_EVENT_CLOSE = 13,
    HOST_EVENT_HWHEEL = 14,
};

constexpr int32_t HOST_MOD_SHIFT = 1;
constexpr int32_t HOST_MOD_CTRL = 2;
constexpr int32_t HOST_MOD_ALT = 4;

// 20 bytes: five little-endian 32-bit words, the type first.
struct WindowEvent {
    int32_t type;
    int32_t data[4];
};
static_assert(sizeof(WindowEvent) == 20);

void host_init(int argc, char** argv);
void host_select_driver(const char* name);
int host_open_window(int width, int height, int depth, int pages, uint32_t flags, int refresh_rate);
void host_set_title(const char* text);
void* host_window_handle();
void host_present();
const char* host_read_key();
int host_next_event(WindowEvent* record);
double host_seconds();
// Both viewers rewrite their caption once host_seconds has advanced by more than this since the
// current measuring window began.
constexpr double TITLE_WINDOW_SECONDS = 0.99;
void host_sleep_ms(int milliseconds);
[[noreturn]] void host_shutdown(int status);
