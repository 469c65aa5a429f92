// host_sdl.h - what the SDL backend's files (host/sdl/) share, and nothing else includes.
// host_sdl.cpp: start-up, the display, captions, event dispatch, clock, signals, shutdown;
// host_sdl_mode.cpp: the window's mode under SDL, its owner's decisions handed to
// host_sdl_x11.cpp (X11 and its window manager) or host_sdl_wayland.cpp (the compositor, kiosks,
// the compositor going away); host_sdl_x11_lost.cpp: the X display going away, X errors;
// host_sdl_gl.cpp: the OpenGL mode; host_sdl_gdi.cpp: the GDI mode's window thread and pictures;
// host_sdl_keys.cpp: the keyboard; host_sdl_pixels.cpp: pixel formats; host_sdl_start.cpp: the
// D-Bus buses' waits; host_sdl_icon.cpp: the window's icon.
//
// In OpenGL mode every SDL video call runs on the viewer's thread. In GDI mode a window thread
// owns SDL's video and event work; other threads touch only what `lock` guards, and wake the
// window thread (host_sdl_wake_window_thread) when they changed something it should look at.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "host.h"
#include "host_input.h"

struct ModeActions;

struct HostState {
    char program_name[256];
    bool gdi_driver;
    bool video_up;
    uint32_t flags;
    int width;  // the window's own size
    int height;
    bool screensaver_was_enabled;
    std::atomic<bool> display_mode_changed;  // read by the signal handler; written by host_sdl_note_display_mode
    double seconds_per_tick;
    bool ticks_only;
    SDL_Window* window;  // touched only by the thread that owns the window
    SDL_GLContext gl_context;
    std::atomic<SDL_Window*> handle;  // what host_window_handle gives out, from any thread
    std::atomic<bool> gdi_thread_running;  // GDI mode: set before the window thread starts

    std::mutex lock;  // guards what follows, and the GDI mode's pictures (host_sdl_gdi.cpp)
    char title[HOST_TITLE_BYTES + 1];
    bool title_given;
    bool title_changed;
};

extern HostState& host;

// host_sdl.cpp
void host_sdl_fail_line(const char* what, const char* why);
bool host_sdl_start_video(char* why, size_t why_size);
void host_sdl_stop_video();
int host_sdl_display_under_pointer();
void host_sdl_apply_title();  // on the window's thread
void host_sdl_close_window();
void host_sdl_handle_event(const SDL_Event& event);
void host_sdl_end_on_deferred_signal();               // OpenGL mode, on the window's thread, at each pass
bool host_sdl_signal_deferred();                      // a signal waits for the display mode to be put back
[[noreturn]] void host_sdl_end_by_deferred_signal();  // GDI mode's window thread, window closed
[[noreturn]] void host_sdl_say_display_lost();        // its one line, then the end; safe in a signal handler
void host_sdl_show_new_window();  // hints, caption, screen saver, shown and centred
void host_sdl_handle_key(const SDL_KeyboardEvent& key);  // host_sdl_keys.cpp
void host_sdl_check_buses();  // host_sdl_start.cpp: before SDL's video starts, a bus that does not answer is left out
void host_sdl_set_icon(SDL_Window* window, bool opengl);  // host_sdl_icon.cpp; X11: _NET_WM_ICON from the viewer's art

// host_sdl_mode.cpp
void host_sdl_start_mode();                           // once the window exists, before it is shown
void host_sdl_apply_mode(const ModeActions& actions);  // what the mode's owner decided
void host_sdl_switch_full_screen();                   // Alt+Enter
void host_sdl_end_full_screen();                      // at the end: the display mode put back
void host_sdl_mode_window_event(const SDL_WindowEvent& event);
void host_sdl_note_display_mode(bool changed);  // the one writer of host.display_mode_changed

// host_sdl_x11.cpp (each does nothing off X11)
void host_sdl_map_window(SDL_Window* window);  // before SDL_ShowWindow: the map, with a deadline
void host_sdl_offer_wm_actions(SDL_Window* window, bool maximise_box);  // before the window is shown
void host_sdl_centre_frame(SDL_Window* window);                        // after it is shown
void host_sdl_x11_event(const SDL_SysWMmsg* message);  // a state the manager set
void host_sdl_window_moved();                           // its new place, at its own size in no state
bool host_sdl_x11_states(bool* full_screen, bool* maximised);  // the manager's states of the window
void host_sdl_x11_drop_states();
void host_sdl_x11_ask_own_size();
void host_sdl_x11_move_to_place();
void host_sdl_x11_move_to_place_once_dropped();
void host_sdl_x11_take_place();
void host_sdl_x11_enter_full_screen();
void host_sdl_x11_leave_full_screen();

// host_sdl_x11_lost.cpp
void host_sdl_x11_catch_errors(bool lost_display_ends);  // before SDL's video starts
bool host_sdl_x11_connection_broken();                   // safe in a signal handler

// host_sdl_wayland.cpp
bool host_sdl_wayland_seat_offered();  // before SDL's video starts: false for a seatless compositor
void host_sdl_wayland_prepare_watch(const char* name);  // before SDL's video starts
void host_sdl_wayland_watch();                          // once it has started: a thread of its own
void host_sdl_wayland_stop_watching();                  // before SDL closes its connection
bool host_sdl_wayland_connection_found();               // the fault handler then stays for the run
bool host_sdl_wayland_connection_closed();              // safe in a signal handler
bool host_sdl_on_wayland();
void host_sdl_pin_shown_window(SDL_Window* window);  // just after it is shown, before any picture
void host_sdl_wayland_follow_full_screen();          // after each window event
void host_sdl_wayland_maximised();
void host_sdl_wayland_pass();  // at each pass of the window's thread, after the events
void host_sdl_wayland_enter_full_screen();
void host_sdl_wayland_leave_full_screen();

bool host_sdl_open_gl_window(int width, int height, char* why, size_t why_size);  // host_sdl_gl.cpp

// How the GDI mode's 0x00RRGGBB pixels are written into a window surface (host_sdl_pixels.cpp).
struct PixelWriter {
    bool direct;  // the surface is 0x00RRGGBB itself: rows are copied
    int bytes;    // a pixel's bytes, 2 or 4
    uint32_t red[256];
    uint32_t green[256];
    uint32_t blue[256];
};
// False for a format it cannot write (a palette, 1 or 3 bytes a pixel).
bool host_sdl_pixel_writer_for(const SDL_PixelFormat* format, PixelWriter* writer);
void host_sdl_write_pixels(const PixelWriter& writer, void* to, const uint32_t* from, int count);

// host_sdl_gdi.cpp
bool host_sdl_open_gdi_window(int width, int height, char* why, size_t why_size);
void host_sdl_close_gdi_window();
void host_sdl_wake_window_thread();  // from any thread, and from a signal handler
void host_sdl_gdi_window_event(const SDL_WindowEvent& window);
