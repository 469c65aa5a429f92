// host_web.h - state and helpers shared by the web backend's files (host_web*.cpp) only.
//
// Everything runs on the page's one thread. The program's loop is a plain C++ loop; each pause
// (emscripten_sleep under ASYNCIFY) hands the thread back to the browser, which then shows the
// frame and delivers keys and focus changes to the callbacks in host_web_keys.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host.h"
#include "host_input.h"

struct HostWebState {
    char program_name[64];  // the page's file name without extension: "treeview_gl"
    bool gdi_driver;
    bool window_open;
    bool opengl;
    int width;
    int height;
    char title[HOST_TITLE_BYTES + 1];
    bool title_given;
    // ?hold=N: after the Nth frame is shown the next key read waits for a key press.
    uint32_t hold_frame;  // 0: no hold
    uint64_t frames_shown;
    bool key_pressed;  // a key went down since the held frame was shown
    bool holding;      // waiting for that key
    uint64_t key_presses;  // presses and taps so far
    void (*work_in_pause)();  // the GDI layer's drawing, done at the start of the next pause
    // While a held frame waits (the OpenGL mode's: a context back after a loss gets the frame
    // again). A pointer set by host_present, so that the GDI mode's page links no WebGL drawing.
    void (*while_held)();
};

extern HostWebState host;

// One line on the page and on the console: "<program>: cannot open <what>: <why>".
void host_web_fail_line(const char* what, const char* why);
// A frame reached the page (a GL swap or a copy into the GDI window).
void host_web_frame_shown();
void host_web_listen_for_keys();
void host_web_stop_listening();
bool host_web_open_gl_canvas(int width, int height, char* why, size_t why_size);
bool host_web_open_gdi_canvas(int width, int height, char* why, size_t why_size);
